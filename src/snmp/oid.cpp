#include "snmp/oid.hpp"

#include <fmt/format.h>

#include <array>
#include <utility>

#include "util/text.hpp"

namespace vx {

namespace {

constexpr std::array<std::pair<std::string_view, std::string_view>, 18> kOidNames = {{
    {"1.3.6.1.2.1.1.1.0", "sysDescr"},
    {"1.3.6.1.2.1.1.2.0", "sysObjectID"},
    {"1.3.6.1.2.1.1.3.0", "sysUpTime"},
    {"1.3.6.1.2.1.1.4.0", "sysContact"},
    {"1.3.6.1.2.1.1.5.0", "sysName"},
    {"1.3.6.1.2.1.1.6.0", "sysLocation"},
    {"1.3.6.1.2.1.1.7.0", "sysServices"},
    {"1.3.6.1.2.1.2.1.0", "ifNumber"},
    {"1.3.6.1.2.1.2.2.1.1", "ifIndex"},
    {"1.3.6.1.2.1.2.2.1.2", "ifDescr"},
    {"1.3.6.1.2.1.2.2.1.3", "ifType"},
    {"1.3.6.1.2.1.2.2.1.4", "ifMtu"},
    {"1.3.6.1.2.1.2.2.1.5", "ifSpeed"},
    {"1.3.6.1.2.1.2.2.1.6", "ifPhysAddress"},
    {"1.3.6.1.2.1.2.2.1.7", "ifAdminStatus"},
    {"1.3.6.1.2.1.2.2.1.8", "ifOperStatus"},
    {"1.3.6.1.2.1.2.2.1.10", "ifInOctets"},
    {"1.3.6.1.2.1.2.2.1.16", "ifOutOctets"},
}};

std::string_view exact_name(std::string_view dotted) {
  for (auto [oid, name] : kOidNames)
    if (oid == dotted) return name;
  return {};
}

bool parse_arc(std::string_view piece, std::uint32_t& out) {
  if (!piece.empty() && piece.front() == '+') piece.remove_prefix(1);
  if (piece.empty()) return false;
  std::uint64_t v = 0;
  for (char c : piece) {
    if (c < '0' || c > '9') return false;
    v = v * 10 + static_cast<std::uint64_t>(c - '0');
    if (v > 0xFFFFFFFFull) return false;
  }
  out = static_cast<std::uint32_t>(v);
  return true;
}

}  // namespace

Result<Oid> parse_oid(std::string_view given) {
  auto fail = [&](const std::string& reason) {
    return Error{fmt::format("Invalid OID '{}': {}", given, reason)};
  };
  std::string trimmed = trim(given);
  std::string_view s = trimmed;
  while (!s.empty() && s.front() == '.') s.remove_prefix(1);
  if (!s.empty() && s.back() == '.') s.remove_suffix(1);
  Oid oid;
  if (s.empty()) return oid;
  std::vector<std::string_view> pieces;
  for (;;) {
    auto cut = s.find('.');
    pieces.push_back(s.substr(0, cut));
    if (cut == std::string_view::npos) break;
    s.remove_prefix(cut + 1);
  }
  if (pieces.size() > kMaxOidArcs)
    return fail(fmt::format("slice has length {}, maximum is {}", pieces.size(), kMaxOidArcs));
  for (std::size_t i = 0; i < pieces.size(); ++i) {
    std::uint32_t arc = 0;
    if (!parse_arc(pieces[i], arc)) return fail(fmt::format("invalid sub-identifier at index {}", i));
    oid.push_back(arc);
  }
  return oid;
}

std::string oid_text(const Oid& oid) {
  std::string out;
  for (std::size_t i = 0; i < oid.size(); ++i) {
    if (i) out.push_back('.');
    out += std::to_string(oid[i]);
  }
  return out;
}

bool oid_encodable(const Oid& oid) {
  if (oid.size() < 2 || oid[0] > 2) return false;
  if (oid[0] < 2) return oid[1] < 40;
  return oid[1] <= 0xFFFFFFFFu - 80;
}

bool oid_within(const Oid& oid, const Oid& root) {
  return oid.size() >= root.size() && std::equal(root.begin(), root.end(), oid.begin());
}

std::string_view oid_name(const std::string& dotted) {
  if (auto n = exact_name(dotted); !n.empty()) return n;
  auto cut = dotted.rfind('.');
  if (cut == std::string::npos) return {};
  return exact_name(std::string_view(dotted).substr(0, cut));
}

}  // namespace vx
