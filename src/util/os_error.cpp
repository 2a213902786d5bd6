#include "util/os_error.hpp"

#include <locale.h>
#include <netdb.h>

#include <cstring>
#include <filesystem>
#include <system_error>

namespace vx {
namespace {
locale_t c_locale() {
  static const locale_t c = newlocale(LC_ALL_MASK, "C", locale_t{});
  return c;
}
}  // namespace

// Plain string building: the capture program links this without fmt.
std::string os_error_words(int err) {
  // The window's toolkit takes the user's locale at start-up; error texts
  // stay English so the page can word them in the language it shows.
  if (c_locale()) return strerror_l(err, c_locale());
  char buf[256];
  // GNU strerror_r may return a static string instead of filling buf.
  return strerror_r(err, buf, sizeof buf);
}

std::string lookup_error_words(int rc) {
  // Set by our own lookups for a name with no wire form (util/idna).
  if (rc == EAI_IDN_ENCODE) return "not a valid international domain name";
  // No gai_strerror_l: the C locale for this thread while the text is copied.
  locale_t before = c_locale() ? uselocale(c_locale()) : locale_t{};
  std::string text = ::gai_strerror(rc);
  if (before) uselocale(before);
  return text;
}

std::string os_error_text(int err) { return os_error_words(err) + " (os error " + std::to_string(err) + ")"; }

std::string exception_text(const std::exception& e) {
  // Only errno's categories say what the number means (Asio throws errno
  // under a category of its own); other codes keep their words.
  // A file system error names its paths in its own words: those are kept.
  if (dynamic_cast<const std::filesystem::filesystem_error*>(&e)) return e.what();
  if (auto* sys = dynamic_cast<const std::system_error*>(&e); sys && sys->code().value() != 0) {
    const auto& category = sys->code().category();
    if (category == std::system_category() || category == std::generic_category() ||
        std::strcmp(category.name(), "asio.system") == 0)
      return os_error_text(sys->code().value());
  }
  return e.what();
}
}  // namespace vx
