/*
 * Builds the mDNS question, reads the replies and gathers the rows that both protocols produce.
 * parse_mdns_message walks the datagram with one offset: it skips the questions, then turns A, PTR
 * and SRV records into LanDevice rows. Names go through decode_dns_name, which works on the whole
 * message because a pointer may lead anywhere in it. Rows end in a LanRowSet, which drops repeats
 * and charges new rows to their source's share.
 */
#include <fmt/format.h>

#include "lan_discover/records.hpp"
#include "util/byte_reader.hpp"
#include "util/utf8.hpp"

namespace vx {

namespace {
// A reader from `at` on; empty when `at` lies past the end.
ByteReader reader_at(std::span<const std::uint8_t> msg, std::size_t at) {
  return ByteReader(at <= msg.size() ? msg.subspan(at) : ByteView{});
}
}  // namespace

void LanRowSet::add(LanDevice d) {
  // Tested before the limits, so a repeat of a kept row costs nothing and is not counted as
  // ignored even when the share is full.
  if (rows_.count(d)) return;
  Share& share = d.source == "SSDP" ? ssdp_ : mdns_;
  // What a row holds, roughly as the set spends it.
  std::size_t size = sizeof(LanDevice) + 64 + d.source.size() + d.name.size() +
                     (d.address ? d.address->size() : 0) + (d.details ? d.details->size() : 0);
  if (share.rows >= max_rows_ || share.bytes + size > max_bytes_) {
    ++ignored_;
    return;
  }
  ++share.rows;
  share.bytes += size;
  rows_.insert(std::move(d));
}

std::optional<DecodedName> decode_dns_name(std::span<const std::uint8_t> msg, std::size_t offset) {
  std::string name;
  std::optional<std::size_t> end;
  std::size_t at = offset;
  for (int step = 0; step < 128; ++step) {
    ByteReader r = reader_at(msg, at);
    std::uint8_t b = 0, low = 0;
    ByteView label;
    if (!r.u8(b)) return std::nullopt;
    if (b >= 192) {
      if (!r.u8(low)) return std::nullopt;
      // Only the first pointer fixes the end, since the record goes on right after it while
      // reading jumps elsewhere. Bytes C0 0C at offset 23 give end 25 and continue at 0 * 256 + 12
      // = 12.
      if (!end) end = at + 2;
      at = std::size_t(b & 0x3F) * 256 + low;
    } else if (b == 0) {
      return DecodedName{std::move(name), end ? *end : at + 1};
    } else {
      if (!r.view(b, label)) return std::nullopt;
      if (!name.empty()) name.push_back('.');
      name += sanitize_utf8(std::string_view(reinterpret_cast<const char*>(label.data()), label.size()));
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
    // Empty labels are skipped because a zero length byte would end the name early.
    if (dot > start) {
      q.push_back(static_cast<std::uint8_t>(dot - start));
      q.insert(q.end(), service.begin() + start, service.begin() + dot);
    }
    start = dot + 1;
  }
  // The root label that ends the name, then type 12 (PTR) and class 1 (IN), both big-endian.
  q.insert(q.end(), {0, 0, 12, 0, 1});
  return q;
}

void parse_mdns_message(std::span<const std::uint8_t> m, LanRowSet& rows) {
  ByteReader head(m);
  std::uint16_t id = 0, flags = 0, questions = 0, answers = 0, authority = 0, additional = 0;
  if (!head.u16(id) || !head.u16(flags) || !head.u16(questions) || !head.u16(answers) ||
      !head.u16(authority) || !head.u16(additional))
    return;
  std::size_t records = std::size_t(answers) + authority + additional;
  std::size_t at = 12;
  for (std::size_t i = 0; i < questions; ++i) {
    auto q = decode_dns_name(m, at);
    if (!q || !reader_at(m, q->end).skip(4)) return;  // type and class
    at = q->end + 4;
  }
  for (std::size_t i = 0; i < records; ++i) {
    auto owner = decode_dns_name(m, at);
    if (!owner) return;
    ByteReader r = reader_at(m, owner->end);
    std::uint16_t type = 0, klass = 0, len = 0;
    std::uint32_t ttl = 0;
    ByteView data;
    if (!r.u16(type) || !r.u16(klass) || !r.u32(ttl) || !r.u16(len) || !r.view(len, data)) return;
    // The 10 bytes are type 2, class 2, TTL 4 and length 2.
    std::size_t data_at = owner->end + 10;  // names inside the data point into the whole message
    // Moves on by the declared length before the data is looked at, so a record of another type or
    // with an unreadable target does not stop the walk.
    at = data_at + len;
    ByteReader fields(data);
    if (type == 1 && len == 4) {
      rows.add({"mDNS", owner->name, fmt::format("{}.{}.{}.{}", data[0], data[1], data[2], data[3]), "A"});
    } else if (type == 12) {
      auto target = decode_dns_name(m, data_at);
      if (target && !target->name.empty())
        rows.add({"mDNS", target->name, std::nullopt, fmt::format("PTR · {}", owner->name)});
    } else if (std::uint16_t priority = 0, weight = 0, port = 0;
               type == 33 && fields.u16(priority) && fields.u16(weight) && fields.u16(port)) {
      // The target follows three 16-bit fields, hence 6. If it cannot be read, the row is still
      // added without an address.
      auto target = decode_dns_name(m, data_at + 6);
      std::optional<std::string> address;
      if (target && !target->name.empty()) address = fmt::format("{}:{}", target->name, port);
      rows.add({"mDNS", owner->name, address, "SRV"});
    }
  }
}

}  // namespace vx
