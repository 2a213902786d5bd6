#pragma once
// One client of the kernel's nl80211 family (generic netlink), for the Wi-Fi
// scan, its completion events and the joined-network facts.
#include <netlink/attr.h>

#include <cstdint>
#include <functional>
#include <memory>

#include "util/result.hpp"

struct nl_sock;

namespace vx::platform {

class Nl80211 {
 public:
  // Every answer's top-level attributes, indexed by NL80211_ATTR_*.
  using Handler = std::function<void(nlattr** tb)>;
  // An event's command (NL80211_CMD_*) and its top-level attributes.
  using EventHandler = std::function<void(std::uint8_t cmd, nlattr** tb)>;

  // A failure's text is libnl's, its code the libnl error (NLE_*).

  // Opens the socket and looks up the family; fails only for the socket
  // itself. Without a wireless driver it succeeds with available() false.
  Result<void> open();
  bool available() const { return family_ >= 0; }
  // One dump request (for `ifindex` when not 0).
  Result<void> dump(std::uint8_t cmd, std::uint32_t ifindex, const Handler& handler);

  // Joins the family's multicast `group` (e.g. "scan"); the client then
  // serves events, not dumps.
  Result<void> subscribe(const char* group);
  // The socket to poll for events.
  int fd() const;
  // Hands on the events waiting, without blocking (none waiting is no failure).
  Result<void> read_events(const EventHandler& handler);

 private:
  struct Free {
    void operator()(nl_sock* s) const;
  };
  std::unique_ptr<nl_sock, Free> sock_;
  int family_ = -1;
};

}  // namespace vx::platform
