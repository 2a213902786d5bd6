#pragma once
// Rows of the discovery and the parsers of the datagrams that make them.
#include <cstdint>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <tuple>
#include <vector>

namespace vx {

struct LanDevice {
  std::string source, name;
  std::optional<std::string> address, details;
  auto key() const { return std::tie(source, name, address, details); }
  bool operator<(const LanDevice& o) const { return key() < o.key(); }
  bool operator==(const LanDevice& o) const { return key() == o.key(); }
};

// The rows of one discovery. A flood of distinct answers must not grow it
// without end: past the limits a new row is counted, not kept. Each source
// has its own share, so a flood of one protocol cannot hide the other's rows.
class LanRowSet {
 public:
  static constexpr std::size_t kMaxRowsPerSource = 2048;
  static constexpr std::size_t kMaxBytesPerSource = 2 << 20;
  explicit LanRowSet(std::size_t max_rows = kMaxRowsPerSource, std::size_t max_bytes = kMaxBytesPerSource)
      : max_rows_(max_rows), max_bytes_(max_bytes) {}
  void add(LanDevice d);
  const std::set<LanDevice>& rows() const { return rows_; }
  // New rows that found their share full (repeats of one of them included).
  std::uint64_t ignored() const { return ignored_; }

 private:
  struct Share {
    std::size_t rows = 0, bytes = 0;
  };
  std::size_t max_rows_, max_bytes_;
  Share mdns_, ssdp_;
  std::uint64_t ignored_ = 0;
  std::set<LanDevice> rows_;
};

struct DecodedName {
  std::string name;
  std::size_t end;  // offset just after the name in the record
};

// A DNS name at `offset` of `msg`, following compression pointers; at most
// 128 steps (labels, pointers and the final zero), so loops end.
std::optional<DecodedName> decode_dns_name(std::span<const std::uint8_t> msg, std::size_t offset);

// One PTR query datagram for `service` (QU bit clear).
std::vector<std::uint8_t> build_mdns_query(const std::string& service);
// The rows of one mDNS message (A, PTR and SRV records).
void parse_mdns_message(std::span<const std::uint8_t> msg, LanRowSet& rows);

extern const char* const kSsdpSearch;
// The row of one SSDP answer or NOTIFY from `sender` (dotted IPv4), if any.
std::optional<LanDevice> parse_ssdp_message(std::span<const std::uint8_t> msg, const std::string& sender);

}  // namespace vx
