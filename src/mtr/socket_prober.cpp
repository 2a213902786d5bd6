// Unprivileged probing: one socket per probe. ICMP echo goes through a ping
// socket (allowed by net.ipv4.ping_group_range), UDP and TCP through ordinary
// sockets; routers' ICMP errors come back on each socket's error queue.
#include <netinet/in.h>
#include <sys/socket.h>

#include <cerrno>

#include "mtr/icmp_decode.hpp"
#include "mtr/probe_socket.hpp"
#include "mtr/probers.hpp"

namespace vx {

namespace {

// Gives each probe the socket in the slot of its index, so the descriptor alone tells which probe
// an answer belongs to. send fills the slot, poll_set offers the sockets of probes still awaited,
// and handle finds the slot again from the descriptor and empties it when the probe is finished.
class SocketProber : public Prober {
 public:
  explicit SocketProber(const TraceConfig& cfg) : cfg_(cfg), v4_(cfg.target.family == AF_INET) {
    socks_.resize(cfg.max_ttl >= cfg.first_ttl ? cfg.max_ttl - cfg.first_ttl + 1 : 0);
  }

  // Sockets are created with each probe, so a missing right shows only at the first send.
  Result<void> open() override { return {}; }

  Result<void> send(Probe& probe, std::size_t index) override {
    auto opened = open_probe_socket();
    if (!opened) return opened.error();
    UniqueFd fd = std::move(*opened);
    // All three settings must be in place before the packet leaves; otherwise it could travel with
    // the default TTL or by another interface, or its ICMP error might not be queued.
    if (auto r = enable_error_queue(fd.get(), cfg_.target.family); !r) return r;
    if (auto r = bind_to_interface(fd.get(), cfg_.interface_name); !r) return r;
    if (auto r = set_ttl(fd.get(), cfg_.target.family, probe.ttl); !r) return r;
    sockaddr_storage ss;
    socklen_t len = cfg_.target.to_sockaddr(ss, cfg_.protocol == ProbeProtocol::Icmp ? 0 : cfg_.dest_port);
    auto* sa = reinterpret_cast<sockaddr*>(&ss);
    probe.sent = ProbeClock::now();
    if (cfg_.protocol == ProbeProtocol::Tcp) {
      // A non-blocking connect normally reports EINPROGRESS: the SYN is on its way and the outcome
      // is read later in handle.
      if (::connect(fd.get(), sa, len) != 0 && errno != EINPROGRESS)
        return socket_error("Cannot send a probe", errno);
    } else {
      std::vector<std::uint8_t> pkt(8 + probe_payload_size(cfg_, 8), 0);
      if (cfg_.protocol == ProbeProtocol::Icmp) {
        pkt[0] = v4_ ? 8 : 128;  // the kernel sets the id and the checksum
        pkt[6] = static_cast<std::uint8_t>(probe.sequence >> 8);
        pkt[7] = static_cast<std::uint8_t>(probe.sequence & 0xff);
      } else {
        // The kernel adds the UDP header itself, so the 8 bytes reserved for it are taken off
        // again. A payload of 32 makes 40 bytes for a ping socket and 32 here.
        pkt.resize(pkt.size() - 8);  // UDP: the payload only
      }
      if (::sendto(fd.get(), pkt.data(), pkt.size(), 0, sa, len) < 0)
        return socket_error("Cannot send a probe", errno);
    }
    // Stored only once sending has worked; on an earlier return the local owner closes the socket
    // and the slot stays as it was.
    socks_[index] = std::move(fd);
    return {};
  }

  void poll_set(const std::vector<Probe>& probes, std::vector<pollfd>& fds) override {
    // A finished connect shows as writable, while the other protocols wait for data. Errors wake
    // poll in either case, since POLLERR need not be requested.
    short events = cfg_.protocol == ProbeProtocol::Tcp ? POLLOUT : POLLIN;
    for (std::size_t i = 0; i < socks_.size() && i < probes.size(); ++i)
      if (socks_[i] && probes[i].state == ProbeState::Awaited) fds.push_back({socks_[i].get(), events, 0});
  }

  void handle(const std::vector<pollfd>& fds, const ReplyFn& on_reply) override {
    for (const auto& p : fds) {
      if (!p.revents) continue;
      std::size_t index = index_of_fd(p.fd);
      if (index >= socks_.size()) continue;
      // A TCP probe is over after one event, whatever it brought. ICMP and UDP sockets stay open
      // after a reply or a router's report.
      bool finished = cfg_.protocol == ProbeProtocol::Tcp;
      // The error queue comes before SO_ERROR and the data because it names the router that sent
      // the report.
      if (auto queued = read_error_queue(p.fd)) {
        if (queued->from_icmp && queued->offender)
          on_reply(index, *queued->offender);
        else
          finished = true;  // a local error: this probe is lost
      } else if (cfg_.protocol == ProbeProtocol::Tcp) {
        int err = 0;
        // SO_ERROR gives the outcome of the connect begun in send; failures other than a refusal
        // produce no reply.
        socklen_t elen = sizeof err;
        ::getsockopt(p.fd, SOL_SOCKET, SO_ERROR, &err, &elen);
        // Connected or refused: either way the target itself answered.
        if (err == 0 || err == ECONNREFUSED) on_reply(index, cfg_.target);
      } else if (p.revents & POLLIN) {
        read_reply(p.fd, index, on_reply);
      } else {
        finished = true;
      }
      if (finished) socks_[index] = UniqueFd();
    }
  }

 private:
  Result<UniqueFd> open_probe_socket() const {
    switch (cfg_.protocol) {
      case ProbeProtocol::Icmp:
        return open_socket(cfg_.target.family, SOCK_DGRAM, v4_ ? int{IPPROTO_ICMP} : int{IPPROTO_ICMPV6},
                           "Cannot open an ICMP ping socket");
      case ProbeProtocol::Udp:
        return open_socket(cfg_.target.family, SOCK_DGRAM, IPPROTO_UDP, "Cannot open a UDP socket");
      case ProbeProtocol::Tcp:
        break;
    }
    return open_socket(cfg_.target.family, SOCK_STREAM, IPPROTO_TCP, "Cannot open a TCP socket");
  }

  std::size_t index_of_fd(int fd) const {
    // A linear search over at most one socket per TTL. When nothing matches, the table's size is
    // returned, which handle treats as unknown.
    for (std::size_t i = 0; i < socks_.size(); ++i)
      if (socks_[i].get() == fd) return i;
    return socks_.size();
  }

  // An echo reply on a ping socket, or a datagram back from the target.
  void read_reply(int fd, std::size_t index, const ReplyFn& on_reply) {
    std::uint8_t buf[1500];
    sockaddr_storage from{};
    socklen_t flen = sizeof from;
    ssize_t n = ::recvfrom(fd, buf, sizeof buf, 0, reinterpret_cast<sockaddr*>(&from), &flen);
    if (n < 0) return;
    auto responder = IpAddr::from_sockaddr(reinterpret_cast<sockaddr*>(&from));
    if (cfg_.protocol == ProbeProtocol::Udp) {
      if (responder && *responder == cfg_.target) on_reply(index, *responder);
      return;
    }
    auto m = v4_ ? decode_icmp4(buf, static_cast<std::size_t>(n), false)
                 : decode_icmp6(buf, static_cast<std::size_t>(n));
    // Only the sequence is compared, as the kernel chooses the identifier of a ping socket and
    // delivers just the replies that carry it. The cast follows the wrap of 16-bit sequences:
    // 65530 plus index 8 gives 2.
    std::uint16_t want = static_cast<std::uint16_t>(cfg_.initial_sequence + index);
    if (m && responder && m->kind == IcmpMessage::Kind::EchoReply && m->seq == want)
      on_reply(index, *responder);
  }

  TraceConfig cfg_;
  bool v4_;
  std::vector<UniqueFd> socks_;
};

}  // namespace

std::unique_ptr<Prober> make_socket_prober(const TraceConfig& cfg) {
  return std::make_unique<SocketProber>(cfg);
}

}  // namespace vx
