#pragma once
// One client of the kernel's nl80211 family (generic netlink), for the Wi-Fi
// scan, its completion events and the joined-network facts.
#include <netlink/attr.h>

#include <cstdint>
#include <functional>
#include <memory>

struct nl_sock;

namespace vx::platform {

class Nl80211 {
 public:
  // Every answer's top-level attributes, indexed by NL80211_ATTR_*.
  using Handler = std::function<void(nlattr** tb)>;
  // An event's command (NL80211_CMD_*) and its top-level attributes.
  using EventHandler = std::function<void(std::uint8_t cmd, nlattr** tb)>;

  // Opens the socket and looks up the family: 0, or a negative libnl error
  // for the socket itself. Without a wireless driver it succeeds with
  // available() false.
  int open();
  bool available() const { return family_ >= 0; }
  // One dump request (for `ifindex` when not 0); 0 or a negative libnl error.
  int dump(std::uint8_t cmd, std::uint32_t ifindex, const Handler& handler);

  // Joins the family's multicast `group` (e.g. "scan"); the client then
  // serves events, not dumps. 0 or a negative libnl error.
  int subscribe(const char* group);
  // The socket to poll for events.
  int fd() const;
  // Hands on the events waiting, without blocking; 0 or a negative libnl
  // error (-NLE_AGAIN: none waiting).
  int read_events(const EventHandler& handler);

 private:
  struct Free {
    void operator()(nl_sock* s) const;
  };
  std::unique_ptr<nl_sock, Free> sock_;
  int family_ = -1;
};

}  // namespace vx::platform
