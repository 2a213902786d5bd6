#include <gtest/gtest.h>
#include <locale.h>
#include <netdb.h>
#include <unistd.h>

#include <cerrno>
#include <clocale>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <system_error>

#include "util/atomic_save.hpp"
#include "util/os_error.hpp"

using namespace vx;

// With LOCPATH set, as the test below sets it, glibc keeps the search path it
// built from it: the C library's, not ours.
extern "C" const char* __lsan_default_suppressions() { return "leak:argz_add_sep\n"; }

// The window's toolkit switches the process to the user's locale: system
// error texts must still come out in English, the words the page translates.
TEST(OsError, EnglishWhateverTheProcessLocale) {
  if (!std::filesystem::exists("/usr/share/locale/de/LC_MESSAGES/libc.mo"))
    GTEST_SKIP() << "no German catalogue of the C library";
  auto dir = std::filesystem::temp_directory_path() / ("vx-oserr-" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  std::string cmd = "localedef -i de_DE -f UTF-8 " + (dir / "de_DE.UTF-8").string() + " >/dev/null 2>&1";
  if (std::system(cmd.c_str()) != 0 && !std::filesystem::exists(dir / "de_DE.UTF-8")) {
    std::filesystem::remove_all(dir);
    GTEST_SKIP() << "localedef could not build de_DE.UTF-8";
  }
  ::setenv("LOCPATH", dir.c_str(), 1);
  ASSERT_NE(std::setlocale(LC_ALL, "de_DE.UTF-8"), nullptr);
  std::string german = std::strerror(ECONNREFUSED);
  std::string text = os_error_text(ECONNREFUSED);
  std::string saved = save_error_text(EACCES);
  std::string german_lookup = ::gai_strerror(EAI_AGAIN);
  std::string lookup = lookup_error_words(EAI_AGAIN);
  std::setlocale(LC_ALL, "C");
  // The window's own thread reads in the page's language: there too.
  locale_t de = newlocale(LC_ALL_MASK, "de_DE.UTF-8", locale_t{});
  ASSERT_NE(de, locale_t{});
  locale_t before = uselocale(de);
  std::string thread_text = os_error_words(ECONNREFUSED);
  std::string thread_lookup = lookup_error_words(EAI_NONAME);
  std::string thread_german = ::gai_strerror(EAI_NONAME);
  uselocale(before);
  freelocale(de);
  ::unsetenv("LOCPATH");
  std::filesystem::remove_all(dir);
  EXPECT_NE(german, "Connection refused");  // the locale did take
  EXPECT_EQ(text, "Connection refused (os error 111)");
  EXPECT_EQ(saved, "Permission denied");
  EXPECT_NE(german_lookup, "Temporary failure in name resolution");
  EXPECT_EQ(lookup, "Temporary failure in name resolution");
  EXPECT_NE(thread_german, "Name or service not known");
  EXPECT_EQ(thread_text, "Connection refused");
  EXPECT_EQ(thread_lookup, "Name or service not known");
}

// What a call answers for an exception that escaped it: errno in the
// system's form whichever library threw it, anything else in its own words.
namespace {
// Asio throws errno under a category of its own, which it names so (the
// command host's table meets the real one).
struct AsioSystemCategory : std::error_category {
  const char* name() const noexcept override { return "asio.system"; }
  std::string message(int) const override { return "epoll"; }
};
// A library's own codes, not errno.
struct LibraryCategory : std::error_category {
  const char* name() const noexcept override { return "asio.netdb"; }
  std::string message(int) const override { return "Host not found (authoritative)"; }
};
}  // namespace

TEST(OsError, ExceptionsInTheSystemsForm) {
  const std::filesystem::filesystem_error fs_error("cannot open", std::filesystem::path("/nowhere"),
                                                   std::make_error_code(std::errc::permission_denied));
  static const AsioSystemCategory asio_system;
  static const LibraryCategory library;
  const std::system_error not_errno(1, library);
  struct Case {
    std::string got, want;
  } cases[] = {
      {exception_text(std::system_error(EMFILE, asio_system, "epoll")), "Too many open files (os error 24)"},
      {exception_text(std::system_error(EMFILE, std::system_category(), "eventfd")),
       "Too many open files (os error 24)"},
      {exception_text(std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again))),
       "Resource temporarily unavailable (os error 11)"},
      // Not errno, or a file system error naming its path: its own words.
      {exception_text(not_errno), not_errno.what()},
      {exception_text(fs_error), fs_error.what()},
      {exception_text(std::runtime_error("vault corrupt")), "vault corrupt"},
  };
  for (const auto& c : cases) EXPECT_EQ(c.got, c.want);
}
