/*
 * Finds the DHCP servers on the local network by broadcasting one DHCPDISCOVER and gathering the
 * offers that carry its transaction id. The capture program is tried first, on one chosen
 * interface; a UDP socket of our own on port 68 is the fallback when that program neither starts
 * listening nor reports a failure beyond a missing capability. Both ways parse replies with
 * parse_dhcp_offer and keep the first offer of each server. The command handler bounds the
 * time-out and turns the offers into a JSON array.
 */
#include "dhcp/dhcp.hpp"

#include <arpa/inet.h>
#include <fmt/format.h>
#include <ifaddrs.h>
#include <linux/if_packet.h>
#include <net/if.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <random>

#include "capture/capture_wire.hpp"
#include "capture/client.hpp"
#include "dhcp/dhcp_offer_json.hpp"
#include "dhcp/dhcp_packet.hpp"
#include "util/command_error.hpp"
#include "util/fd.hpp"

namespace vx {

// Takes the first match in the order getifaddrs lists, so the helper probes a single link. A
// failed getifaddrs looks the same as no match: the caller then skips the helper and goes to the
// socket.
std::optional<ProbeInterface> probe_interface() {
  std::optional<ProbeInterface> out;
  ifaddrs* list = nullptr;
  if (::getifaddrs(&list) != 0) return out;
  for (ifaddrs* i = list; i; i = i->ifa_next) {
    // ifa_addr may be null. The AF_PACKET entries are the ones that carry a hardware address; the
    // same interface can appear again under its IP addresses.
    if (!i->ifa_addr || i->ifa_addr->sa_family != AF_PACKET) continue;
    if (!(i->ifa_flags & IFF_UP) || (i->ifa_flags & IFF_LOOPBACK)) continue;
    auto* ll = reinterpret_cast<sockaddr_ll*>(i->ifa_addr);
    // The DISCOVER is built around a 6-byte hardware address, so links with another length or an
    // all-zero address are passed over.
    if (ll->sll_halen != 6 || std::all_of(ll->sll_addr, ll->sll_addr + 6, [](auto b) { return b == 0; }))
      continue;
    out.emplace();
    out->name = i->ifa_name;
    // Name and address are copied out because the list that owns them is freed below.
    std::copy(ll->sll_addr, ll->sll_addr + 6, out->mac.begin());
    break;
  }
  ::freeifaddrs(list);
  return out;
}

namespace {

const char* const kPermissionFix =
    "The DHCP probe needs packet capture access: choose \"Grant packet capture access\" on the Switch "
    "Discovery "
    "page, then probe again.";

// Three outcomes: used means offers is the answer, even when empty; not used with denied set means
// the program lacks its capability; not used with denied 0 means it could not serve at all.
struct HelperProbe {
  bool used = false;  // false: no helper, or it lacks its capability
  std::vector<DhcpOffer> offers;
  int denied = 0;  // the helper's errno when it lacks its capability
};

// DISCOVER out and replies in through the capture program, which holds the
// raw-socket capability this process lacks; port 68 needs no binding.
Result<HelperProbe> probe_through_helper(const ProbeInterface& iface,
                                         const std::vector<std::uint8_t>& discover, std::uint32_t xid,
                                         std::chrono::milliseconds timeout) {
  HelperProbe out;
  std::vector<std::string> seen;
  std::optional<Error> failure;
  // Built from the iterator range, so the packet's many zero bytes stay in the string.
  std::string input(discover.begin(), discover.end());
  // Not installed or not startable: used stays false, the direct socket is next.
  (void)run_capture_program(
      {"dhcp", iface.name, std::to_string(timeout.count())}, input, timeout + std::chrono::seconds(3),
      [&](char kind, const std::string& payload) {
        // From here the helper owns the probe: hearing no offer is now a valid empty answer and
        // does not lead to the direct socket.
        if (kind == capture_wire::kListening) {
          out.used = true;
        } else if (kind == capture_wire::kError) {
          Error e = capture_error(payload);
          const std::string& text = e.text;
          // Only a privilege error before listening leaves the way open to the direct socket.
          // Other errors, and those after listening began, end the probe.
          if (!out.used && capture_privilege_errno(e.code)) {
            out.denied = e.code;  // lacks its capability
          } else {
            // The text depends on the old value of used, so this must come before used is set: a
            // failure before listening gets the broadcast prefix, a later one keeps its own words.
            failure = Error{out.used ? text : "Could not broadcast DHCPDISCOVER: " + text, e.code};
            out.used = true;
          }
          return false;
        } else if (kind == capture_wire::kDatagram && payload.size() > 4) {
          auto* p = reinterpret_cast<const std::uint8_t*>(payload.data());
          std::string sender = fmt::format("{}.{}.{}.{}", p[0], p[1], p[2], p[3]);
          auto offer = parse_dhcp_offer({p + 4, payload.size() - 4}, xid, sender);
          if (offer && std::find(seen.begin(), seen.end(), offer->server_ip) == seen.end()) {
            seen.push_back(offer->server_ip);
            out.offers.push_back(std::move(*offer));
          }
        }
        return true;
      });
  // A failure outranks offers already collected; they are dropped.
  if (failure) return std::move(*failure);
  return out;
}

}  // namespace

Result<std::vector<DhcpOffer>> dhcp_discover_probe(std::chrono::milliseconds timeout) {
  using Clock = std::chrono::steady_clock;
  // Answers to other clients are broadcast to port 68 too; the random id tells ours from theirs.
  // Both ways of probing use the same one.
  std::uint32_t xid = std::random_device{}();
  auto iface = probe_interface();
  int denied = 0;
  if (iface) {
    auto helper = probe_through_helper(*iface, build_dhcp_discover(xid, iface->mac), xid, timeout);
    if (!helper) return helper.error();
    if (helper->used) return std::move(helper->offers);
    // Kept for the bind error below, where it replaces bind's own errno as the cause shown.
    denied = helper->denied;
  }

  // No helper to speak through: a socket of our own on port 68, which only
  // an administrator may bind.
  UniqueFd s{::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0)};
  if (s.get() < 0) {
    // Saved first, since the formatting calls may change errno.
    int e = errno;
    return Error{fmt::format("Could not bind a UDP socket: {}", os_error_text(e)), e};
  }
  // Lets the bind succeed beside another socket on port 68 that also set SO_REUSEADDR. The result
  // is not checked: if it matters, bind fails and reports it.
  int on = 1;
  ::setsockopt(s.get(), SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
  sockaddr_in local{};
  local.sin_family = AF_INET;
  local.sin_port = htons(68);
  // Offers are broadcast to port 68; a socket on any other port would hear
  // nothing and the silence would read as "no DHCP server".
  if (::bind(s.get(), reinterpret_cast<sockaddr*>(&local), sizeof local) != 0) {
    int e = errno;
    // Only a permission error names the fix; a port already in use, for example, is reported as it
    // is.
    if (e == EACCES || e == EPERM)
      return Error{fmt::format("Could not listen for DHCP offers: {}. {}", os_error_text(denied ? denied : e),
                               kPermissionFix),
                   denied ? denied : e};
    return Error{fmt::format("Could not bind UDP port 68: {}", os_error_text(e)), e};
  }
  // Linux refuses a send to the broadcast address on a socket without this option.
  if (::setsockopt(s.get(), SOL_SOCKET, SO_BROADCAST, &on, sizeof on) != 0) {
    int e = errno;
    return Error{fmt::format("Could not enable broadcast: {}", os_error_text(e)), e};
  }

  // With no usable interface a made-up address stands in; the 0x02 bit marks it as locally
  // administered.
  auto packet = build_dhcp_discover(xid, iface ? iface->mac : MacAddress{0x02, 0, 0, 0, 0, 0x01});
  sockaddr_in to{};
  to.sin_family = AF_INET;
  to.sin_port = htons(67);
  to.sin_addr.s_addr = htonl(INADDR_BROADCAST);
  if (::sendto(s.get(), packet.data(), packet.size(), 0, reinterpret_cast<sockaddr*>(&to), sizeof to) < 0) {
    int e = errno;
    return Error{fmt::format("Could not broadcast DHCPDISCOVER: {}", os_error_text(e)), e};
  }

  // Fixed once, after the send, so that unrelated datagrams and interrupted waits cannot stretch
  // the probe.
  auto deadline = Clock::now() + timeout;
  std::vector<DhcpOffer> offers;
  std::vector<std::string> seen;
  // Matches the maximum message size of 1500 that the DISCOVER announces.
  std::uint8_t buf[1500];
  for (;;) {
    // Rounded up: 0.4 ms left becomes 1, not a 0 that would end the wait early. Leaving at 0 or
    // below also keeps a negative value from poll, which would wait without limit.
    auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count();
    if (left <= 0) break;
    pollfd p{s.get(), POLLIN, 0};
    int rc = ::poll(&p, 1, static_cast<int>(left));
    if (rc == 0) break;
    if (rc < 0) {
      if (errno == EINTR) continue;
      return os_failure(errno);
    }
    sockaddr_in from{};
    socklen_t flen = sizeof from;
    // Linux may report a datagram as readable and then discard it, as on a bad checksum; a
    // blocking read could then outlast the deadline.
    ssize_t n = ::recvfrom(s.get(), buf, sizeof buf, MSG_DONTWAIT, reinterpret_cast<sockaddr*>(&from), &flen);
    if (n < 0) {
      if (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR) continue;
      return os_failure(errno);
    }
    char sender[INET_ADDRSTRLEN] = {};
    inet_ntop(AF_INET, &from.sin_addr, sender, sizeof sender);
    auto offer = parse_dhcp_offer({buf, static_cast<std::size_t>(n)}, xid, sender);
    // Foreign traffic and repeated offers are skipped without ending the wait, since other servers
    // may still answer.
    if (!offer || std::find(seen.begin(), seen.end(), offer->server_ip) != seen.end()) continue;
    seen.push_back(offer->server_ip);
    offers.push_back(std::move(*offer));
  }
  return offers;
}

namespace {

Json dhcp_probe(Invocation& inv) {
  auto ms = read_u64_arg(inv, "timeoutMs");
  // A time-out of 0 becomes 500 ms and 20000 becomes 15000; the upper bound also keeps the value
  // within the int that poll takes.
  auto offers = value_or_throw(
      dhcp_discover_probe(std::chrono::milliseconds(std::clamp<std::uint64_t>(ms, 500, 15000))));
  Json out = Json::array();
  for (const auto& o : offers) out.push_back(dhcp_offer_json(o));
  return out;
}

}  // namespace

void register_dhcp_commands(Catalogue& c) { c.task("dhcp_probe", dhcp_probe).args({arg::u64("timeoutMs")}); }

}  // namespace vx
