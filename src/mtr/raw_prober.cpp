// Privileged probing: raw sockets send crafted ICMP echo, UDP or TCP SYN
// probes and a raw ICMP socket hears every reply and error.
#include <linux/filter.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <cerrno>
#include <cstring>
#include <random>

#include "mtr/icmp_decode.hpp"
#include "mtr/probe_socket.hpp"
#include "mtr/probers.hpp"
#include "util/checksum.hpp"

namespace vx {

namespace {

// Writes in network byte order: 0x1234 becomes 0x12 then 0x34. The caller makes sure that at + 1
// lies inside the buffer.
void put16(std::vector<std::uint8_t>& b, std::size_t at, std::uint16_t v) {
  b[at] = static_cast<std::uint8_t>(v >> 8);
  b[at + 1] = static_cast<std::uint8_t>(v & 0xff);
}

std::uint16_t random16() {
  static thread_local std::mt19937 gen{std::random_device{}()};
  return static_cast<std::uint16_t>(gen());
}

// Matches answers to probes through the 16-bit sequence: it travels as the echo sequence in ICMP
// and as the source port in UDP and TCP, and index_of turns it back into the probe's index. open
// has to succeed before send, because it creates the sockets and picks the identifier and source
// address that the packets contain.
class RawProber : public Prober {
 public:
  explicit RawProber(const TraceConfig& cfg) : cfg_(cfg), v4_(cfg.target.family == AF_INET) {
    // One slot for each TTL, so TTLs 1 to 30 give 30 slots; an inverted range gives none instead
    // of a wrapped, huge size.
    isn_.resize(cfg.max_ttl >= cfg.first_ttl ? cfg.max_ttl - cfg.first_ttl + 1 : 0);
  }

  Result<void> open() override {
    int icmp_proto = v4_ ? int{IPPROTO_ICMP} : int{IPPROTO_ICMPV6};
    auto icmp = open_socket(cfg_.target.family, SOCK_RAW, icmp_proto, "Cannot open a raw ICMP socket");
    if (!icmp) return icmp.error();
    icmp_ = std::move(*icmp);
    if (auto bound = bind_to_interface(icmp_.get(), cfg_.interface_name); !bound) return bound;
    // A raw ICMP socket also hears echo replies meant for other processes; on_icmp tells ours
    // apart by this identifier.
    ident_ = random16();
    if (cfg_.protocol == ProbeProtocol::Icmp) return {};

    bool udp = cfg_.protocol == ProbeProtocol::Udp;
    auto send = open_socket(cfg_.target.family, SOCK_RAW, udp ? IPPROTO_UDP : IPPROTO_TCP,
                            udp ? "Cannot open a raw UDP socket" : "Cannot open a raw TCP socket");
    if (!send) return send.error();
    send_ = std::move(*send);
    if (auto bound = bind_to_interface(send_.get(), cfg_.interface_name); !bound) return bound;
    if (udp) {
      // Send only: keep the kernel from queueing every UDP datagram for us.
      sock_filter drop{BPF_RET | BPF_K, 0, 0, 0};
      // A filter that returns 0 keeps no bytes of a packet, so the kernel discards it. UDP answers
      // are read from the ICMP socket alone, which makes this a saving and not a condition for
      // working.
      sock_fprog prog{1, &drop};
      ::setsockopt(send_.get(), SOL_SOCKET, SO_ATTACH_FILTER, &prog, sizeof prog);
    }
    if (!v4_) {
      // Byte position of the checksum in the transport header: 6 for UDP, 16 for TCP. The kernel
      // fills it in, including the IPv6 pseudo-header, which is why syn leaves the field zero for
      // IPv6.
      int offset = udp ? 6 : 16;
      if (::setsockopt(send_.get(), IPPROTO_IPV6, IPV6_CHECKSUM, &offset, sizeof offset) != 0)
        return socket_error("Cannot set the checksum offset", errno);
    } else if (!udp) {
      // The IPv4 TCP checksum covers the source address, so syn needs it before the kernel has
      // routed the packet. The lookup uses the same interface as the sending socket, since a
      // different source would make the checksum wrong.
      auto src = source_address_for(cfg_.target, cfg_.interface_name);
      if (!src) return src.error();
      source_ = *src;
    }
    return {};
  }

  Result<void> send(Probe& probe, std::size_t index) override {
    std::vector<std::uint8_t> pkt;
    int fd = icmp_.get();
    switch (cfg_.protocol) {
      case ProbeProtocol::Icmp:
        pkt = echo(probe.sequence);
        break;
      case ProbeProtocol::Udp:
        pkt = udp(probe.sequence), fd = send_.get();
        break;
      case ProbeProtocol::Tcp:
        // Stored before the packet leaves, so an answer can be checked as soon as it arrives. The
        // index is not tested here and must be below the number of TTLs.
        isn_[index] = static_cast<std::uint32_t>(random16()) << 16 | random16();
        pkt = syn(probe.sequence, isn_[index]), fd = send_.get();
        break;
    }
    sockaddr_storage ss;
    // Port 0, because the real ports are already in the packet and a raw IPv6 socket would read a
    // nonzero value here as a protocol number.
    socklen_t len = cfg_.target.to_sockaddr(ss, 0);
    // The TTL goes with the packet: one system call per probe, not two.
    int ttl = probe.ttl;
    alignas(cmsghdr) std::uint8_t control[CMSG_SPACE(sizeof ttl)] = {};
    iovec iov{pkt.data(), pkt.size()};
    msghdr msg{};
    msg.msg_name = &ss;
    msg.msg_namelen = len;
    msg.msg_iov = &iov;
    msg.msg_iovlen = 1;
    msg.msg_control = control;
    msg.msg_controllen = sizeof control;
    cmsghdr* c = CMSG_FIRSTHDR(&msg);
    c->cmsg_level = v4_ ? int{IPPROTO_IP} : int{IPPROTO_IPV6};
    c->cmsg_type = v4_ ? IP_TTL : IPV6_HOPLIMIT;
    c->cmsg_len = CMSG_LEN(sizeof ttl);
    std::memcpy(CMSG_DATA(c), &ttl, sizeof ttl);
    // Taken after the packet is built, so that work is not counted in the round trip, and before
    // the call, so a quick reply cannot seem older than its probe.
    probe.sent = ProbeClock::now();
    if (::sendmsg(fd, &msg, 0) < 0) return socket_error("Cannot send a probe", errno);
    return {};
  }

  void poll_set(const std::vector<Probe>&, std::vector<pollfd>& fds) override {
    fds.push_back({icmp_.get(), POLLIN, 0});
    // SYN-ACK and RST segments from the target arrive on the raw TCP socket, while routers' errors
    // arrive on the ICMP one.
    if (cfg_.protocol == ProbeProtocol::Tcp) fds.push_back({send_.get(), POLLIN, 0});
  }

  void handle(const std::vector<pollfd>& fds, const ReplyFn& on_reply) override {
    for (const auto& p : fds) {
      if (!(p.revents & POLLIN)) continue;
      // Replies come in a few at a time: one call takes what is queued, and
      // a short batch shows the queue empty without a call that finds nothing.
      constexpr unsigned kBatch = 8;
      std::uint8_t bufs[kBatch][1500];
      sockaddr_storage from[kBatch];
      iovec iov[kBatch];
      mmsghdr msgs[kBatch];
      for (;;) {
        // The headers are set up again for each batch because the kernel overwrites fields such as
        // the address length.
        for (unsigned i = 0; i < kBatch; ++i) {
          iov[i] = {bufs[i], sizeof bufs[i]};
          msgs[i] = {};
          msgs[i].msg_hdr.msg_name = &from[i];
          msgs[i].msg_hdr.msg_namelen = sizeof from[i];
          msgs[i].msg_hdr.msg_iov = &iov[i];
          msgs[i].msg_hdr.msg_iovlen = 1;
        }
        int got = ::recvmmsg(p.fd, msgs, kBatch, MSG_DONTWAIT, nullptr);
        if (got <= 0) break;
        for (int i = 0; i < got; ++i) {
          auto responder = IpAddr::from_sockaddr(reinterpret_cast<sockaddr*>(&from[i]));
          if (!responder) continue;
          if (p.fd == icmp_.get())
            on_icmp(bufs[i], msgs[i].msg_len, *responder, on_reply);
          else
            on_tcp(bufs[i], msgs[i].msg_len, *responder, on_reply);
        }
        if (static_cast<unsigned>(got) < kBatch) break;
      }
    }
  }

 private:
  // The cast keeps the difference in 16 bits, so sequences may wrap: with an initial sequence of
  // 65530, sequence 2 gives index 8. A sequence from outside the round gives an index past the
  // last probe.
  std::size_t index_of(std::uint16_t seq) const {
    return static_cast<std::uint16_t>(seq - cfg_.initial_sequence);
  }

  void on_icmp(const std::uint8_t* d, std::size_t n, const IpAddr& from, const ReplyFn& on_reply) {
    // A raw IPv4 socket delivers the IP header in front of the ICMP message, whereas a raw IPv6
    // socket starts at the ICMPv6 message.
    auto m = v4_ ? decode_icmp4(d, n, true) : decode_icmp6(d, n);
    if (!m) return;
    if (m->kind == IcmpMessage::Kind::EchoReply) {
      if (cfg_.protocol == ProbeProtocol::Icmp && m->id == ident_ && from == cfg_.target)
        on_reply(index_of(m->seq), from);
      return;
    }
    // From here on the message is treated as an error quoting a sent packet. The quoted
    // destination must be the target, as the socket also hears errors about other traffic.
    if (!(m->inner_dst == cfg_.target)) return;
    switch (cfg_.protocol) {
      case ProbeProtocol::Icmp:
        if ((m->inner_protocol == IPPROTO_ICMP || m->inner_protocol == IPPROTO_ICMPV6) && m->id == ident_)
          on_reply(index_of(m->seq), from);
        break;
      case ProbeProtocol::Udp:
      case ProbeProtocol::Tcp: {
        int want = cfg_.protocol == ProbeProtocol::Udp ? IPPROTO_UDP : IPPROTO_TCP;
        // For a quoted UDP or TCP packet, seq is compared with the destination port and id serves
        // as the source port, which is the probe's sequence.
        if (m->inner_protocol != want || m->seq != cfg_.dest_port) break;
        // A TCP probe is known by its sequence number too, so a late answer
        // to the previous round's probe on the same port is not taken.
        if (want == IPPROTO_TCP && !(m->inner_word && *m->inner_word == isn_of(m->id))) break;
        on_reply(index_of(m->id), from);
        break;
      }
    }
  }

  void on_tcp(const std::uint8_t* d, std::size_t n, const IpAddr& from, const ReplyFn& on_reply) {
    auto s = decode_tcp(d, n, v4_);
    if (!s || !(from == cfg_.target) || s->source_port != cfg_.dest_port) return;
    constexpr std::uint8_t kSyn = 0x02, kRst = 0x04, kAck = 0x10;
    bool syn_ack = (s->flags & (kSyn | kAck)) == (kSyn | kAck);
    // A SYN uses up one sequence number, so the target acknowledges the stored number plus one;
    // 0xffffffff wraps to 0. An RST counts as well, because a closed port still shows that the
    // target was reached.
    if ((syn_ack || (s->flags & kRst)) && s->ack == isn_of(s->dest_port) + 1)
      on_reply(index_of(s->dest_port), from);
  }

  std::vector<std::uint8_t> echo(std::uint16_t seq) const {
    std::vector<std::uint8_t> b(8 + probe_payload_size(cfg_, 8), 0);
    b[0] = v4_ ? 8 : 128;
    put16(b, 4, ident_);
    put16(b, 6, seq);
    // Summed last, once the identifier and sequence are in place and while the checksum field
    // itself is still zero.
    if (v4_) put16(b, 2, inet_checksum(b.data(), b.size()));  // the kernel sums ICMPv6
    return b;
  }

  std::vector<std::uint8_t> udp(std::uint16_t seq) const {
    std::vector<std::uint8_t> b(8 + probe_payload_size(cfg_, 8), 0);
    // The sequence takes the place of the source port because an ICMP error quotes the start of
    // the packet, ports included.
    put16(b, 0, seq);
    put16(b, 2, cfg_.dest_port);
    put16(b, 4, static_cast<std::uint16_t>(b.size()));
    // IPv4: checksum 0 means none; IPv6: the kernel fills it (IPV6_CHECKSUM).
    return b;
  }

  // Ports in received packets can map to any index up to 65535, so the table size is checked
  // before reading.
  std::uint32_t isn_of(std::uint16_t seq) const {
    std::size_t i = index_of(seq);
    return i < isn_.size() ? isn_[i] : 0;
  }

  std::vector<std::uint8_t> syn(std::uint16_t seq, std::uint32_t isn) const {
    std::vector<std::uint8_t> b(20, 0);
    put16(b, 0, seq);
    put16(b, 2, cfg_.dest_port);
    put16(b, 4, static_cast<std::uint16_t>(isn >> 16));
    put16(b, 6, static_cast<std::uint16_t>(isn & 0xffff));
    // The upper four bits give the header length in 32-bit words: 5 words are the 20 bytes of b,
    // with no options.
    b[12] = 5 << 4;
    b[13] = 0x02;  // SYN
    put16(b, 14, 64240);
    if (v4_) {
      std::uint32_t sum = 0;
      for (int i = 0; i < 4; i += 2) {
        sum += static_cast<std::uint32_t>(source_.bytes[i] << 8 | source_.bytes[i + 1]);
        sum += static_cast<std::uint32_t>(cfg_.target.bytes[i] << 8 | cfg_.target.bytes[i + 1]);
      }
      sum += IPPROTO_TCP + static_cast<std::uint32_t>(b.size());
      put16(b, 16, inet_checksum(b.data(), b.size(), sum));
    }
    return b;
  }

  TraceConfig cfg_;
  bool v4_;
  UniqueFd icmp_, send_;
  std::uint16_t ident_ = 0;
  std::vector<std::uint32_t> isn_;  // per probe, TCP only
  // Filled by open for TCP over IPv4 only, the one case in which syn reads it.
  IpAddr source_;
};

}  // namespace

std::unique_ptr<Prober> make_raw_prober(const TraceConfig& cfg) { return std::make_unique<RawProber>(cfg); }

}  // namespace vx
