#include <fmt/format.h>

#include "lan_discover/records.hpp"
#include "util/byte_reader.hpp"
#include "util/json.hpp"
#include "util/utf8.hpp"

namespace vx {

Json LanDevice::to_json() const {
  auto opt = [](const std::optional<std::string>& s) { return s ? Json(*s) : Json(nullptr); };
  Json j;
  j["source"] = source;
  j["name"] = name;
  j["address"] = opt(address);
  j["details"] = opt(details);
  return j;
}

std::optional<DecodedName> decode_dns_name(std::span<const std::uint8_t> msg, std::size_t offset) {
  std::string name;
  std::optional<std::size_t> end;
  std::size_t at = offset;
  for (int step = 0; step < 128; ++step) {
    if (at >= msg.size()) return std::nullopt;
    std::uint8_t b = msg[at];
    if (b >= 192) {
      if (at + 1 >= msg.size()) return std::nullopt;
      if (!end) end = at + 2;
      at = std::size_t(b & 0x3F) * 256 + msg[at + 1];
    } else if (b == 0) {
      return DecodedName{std::move(name), end ? *end : at + 1};
    } else {
      if (at + 1 + b > msg.size()) return std::nullopt;
      if (!name.empty()) name.push_back('.');
      name += sanitize_utf8(std::string(reinterpret_cast<const char*>(msg.data() + at + 1), b));
      at += 1 + b;
    }
  }
  return std::nullopt;
}

std::vector<std::uint8_t> build_mdns_query(const std::string& service) {
  std::vector<std::uint8_t> q = {0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0};
  std::size_t start = 0;
  while (start <= service.size()) {
    auto dot = service.find('.', start);
    if (dot == std::string::npos) dot = service.size();
    if (dot > start) {
      q.push_back(static_cast<std::uint8_t>(dot - start));
      q.insert(q.end(), service.begin() + start, service.begin() + dot);
    }
    start = dot + 1;
  }
  q.insert(q.end(), {0, 0, 12, 0, 1});
  return q;
}

void parse_mdns_message(std::span<const std::uint8_t> m, std::set<LanDevice>& rows) {
  if (m.size() < 12) return;
  std::size_t questions = load_be16(m, 4);
  std::size_t records = std::size_t(load_be16(m, 6)) + load_be16(m, 8) + load_be16(m, 10);
  std::size_t at = 12;
  for (std::size_t i = 0; i < questions; ++i) {
    auto q = decode_dns_name(m, at);
    if (!q || q->end + 4 > m.size()) return;
    at = q->end + 4;
  }
  for (std::size_t i = 0; i < records; ++i) {
    auto owner = decode_dns_name(m, at);
    if (!owner || owner->end + 10 > m.size()) return;
    std::size_t h = owner->end;
    std::uint16_t type = load_be16(m, h);
    std::size_t len = load_be16(m, h + 8);
    std::size_t data = h + 10;
    if (data + len > m.size()) return;
    at = data + len;
    if (type == 1 && len == 4) {
      rows.insert({"mDNS", owner->name, fmt::format("{}.{}.{}.{}", m[data], m[data + 1], m[data + 2], m[data + 3]), "A"});
    } else if (type == 12) {
      auto target = decode_dns_name(m, data);
      if (target && !target->name.empty())
        rows.insert({"mDNS", target->name, std::nullopt, fmt::format("PTR · {}", owner->name)});
    } else if (type == 33 && len >= 6) {
      std::uint16_t port = load_be16(m, data + 4);
      auto target = decode_dns_name(m, data + 6);
      std::optional<std::string> address;
      if (target && !target->name.empty()) address = fmt::format("{}:{}", target->name, port);
      rows.insert({"mDNS", owner->name, address, "SRV"});
    }
  }
}

}  // namespace vx
