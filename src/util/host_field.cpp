/*
 * Sorts text into addresses, returned exactly as typed, and names, returned in wire form.
 * Addresses are tried first, since colons and percent signs would fail the name rules. Names are
 * converted before is_host_name measures them, so the limits apply to what is sent, not to what
 * was typed.
 */
#include "util/host_field.hpp"

#include <arpa/inet.h>

#include "util/idna.hpp"
#include "util/text.hpp"

namespace vx {

namespace {

constexpr std::size_t kMaxName = 253;
constexpr std::size_t kMaxLabel = 63;
// Longer than any interface name (IFNAMSIZ) or scope number.
constexpr std::size_t kMaxZone = 15;

bool is_ip(const std::string& text) {
  // Sized for IPv6, the larger of the two results.
  unsigned char bytes[16];
  return ::inet_pton(AF_INET, text.c_str(), bytes) == 1 || ::inet_pton(AF_INET6, text.c_str(), bytes) == 1;
}

// An IPv6 address, "%", and an interface name or number.
bool is_zoned_ip(const std::string& text) {
  auto pct = text.find('%');
  if (pct == std::string::npos) return false;
  const std::string zone = text.substr(pct + 1);
  if (zone.empty() || zone.size() > kMaxZone) return false;
  for (unsigned char c : zone)
    if (c <= ' ' || c >= 0x7f || c == '/' || c == '%') return false;
  unsigned char bytes[16];
  return ::inet_pton(AF_INET6, text.substr(0, pct).c_str(), bytes) == 1;
}

bool label_char(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_';
}

bool is_host_name(std::string_view name) {
  // The final dot goes before measuring, so 253 characters plus a dot pass, while "a.." still
  // fails on its empty last label.
  if (!name.empty() && name.back() == '.') name.remove_suffix(1);
  if (name.empty() || name.size() > kMaxName) return false;
  std::size_t start = 0;
  for (;;) {
    const std::size_t dot = name.find('.', start);
    const std::string_view label =
        name.substr(start, dot == std::string_view::npos ? name.npos : dot - start);
    // The empty test comes first because front() and back() are undefined on an empty view.
    if (label.empty() || label.size() > kMaxLabel || label.front() == '-' || label.back() == '-')
      return false;
    for (char c : label)
      if (!label_char(c)) return false;
    if (dot == std::string_view::npos) return true;
    start = dot + 1;
  }
}

}  // namespace

Result<std::string> host_field(std::string_view host, HostUse use) {
  const std::string text(host);
  if (is_ip(text) || (use.zone && is_zoned_ip(text))) return text;
  if (use.root && text == ".") return text;
  auto invalid = [&] { return Error{"Invalid domain name: " + quoted_prefix(text)}; };
  // Nothing longer can be a name, whatever its spelling.
  if (text.size() > 4 * (kMaxName + 1)) return invalid();
  auto wire = idna_wire_name(text);
  if (!wire) return wire.error();
  // ASCII text comes back from idna_wire_name unchecked, so this test is what refuses a malformed
  // one.
  if (!is_host_name(*wire)) return invalid();
  return std::move(*wire);
}

}  // namespace vx
