#pragma once
// Per-hop statistics of an MTR session, folded round by round, and the
// snapshot each round sends.
#include <cstdint>
#include <deque>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "mtr/ip_addr.hpp"

namespace vx {

struct HopSample {
  std::optional<double> rtt_ms;
  std::uint8_t ttl = 0;
  std::optional<IpAddr> responder;
};

struct RoundSamples {
  std::vector<HopSample> samples;
  std::uint8_t largest_ttl = 0;
};

inline constexpr std::size_t kRecentRtts = 256;
inline constexpr std::size_t kSparkLength = 60;

struct HopStats {
  std::optional<double> best, worst, last;
  std::deque<double> recent;
  std::vector<std::string> hosts;
  std::vector<IpAddr> host_addrs;  // the same as `hosts`, compared before any is formatted
  std::uint64_t sent = 0, recv = 0;
  std::uint64_t n = 0;
  double mean = 0, m2 = 0;

  void add(const HopSample& s);
};

class HopTable {
 public:
  explicit HopTable(IpAddr target) : target_(target) {}
  void fold(const RoundSamples& round);
  const IpAddr& target() const { return target_; }
  const std::map<std::uint8_t, HopStats>& rows() const { return rows_; }

 private:
  IpAddr target_;
  std::map<std::uint8_t, HopStats> rows_;
  bool target_seen_ = false;
  std::uint8_t target_ttl_ = 0;
};

}  // namespace vx
