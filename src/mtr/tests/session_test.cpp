/*
 * Checks the steps around a trace session that need no socket: error text to event payload,
 * options to trace settings, probes to round samples, and raw packet bytes to decoded messages.
 * Each test builds its input by hand and calls the conversion directly, so the results depend on
 * neither the network nor privileges. The tests share no state and can run in any order.
 */
#include <gtest/gtest.h>

#include <netinet/in.h>

#include "mtr/error_json.hpp"
#include "mtr/icmp_decode.hpp"
#include "mtr/session.hpp"

using namespace vx;
using namespace std::chrono_literals;

TEST(MtrErrorPayload, PrivilegeHints) {
  // The match ignores case, and the error number must match whole: "(os error 13)" is enough by
  // itself, while "(os error 11)" must not pass for error 1.
  struct {
    const char* text;
    bool needs;
  } rows[] = {
      {"Cannot open a raw ICMP socket: Operation not permitted (os error 1)", true},
      {"Cannot open an ICMP ping socket: Permission denied (os error 13)", true},
      {"NOT PERMITTED here", true},
      {"something (os error 13)", true},
      {"Access Denied", true},
      {"needs Privilege", true},
      {"Cannot send a probe: Network is unreachable (os error 101)", false},
      {"max_ttl 255 > 254", false},
      {"(os error 11)", false},
  };
  for (const auto& r : rows) {
    Json p = mtr_error_payload(r.text);
    EXPECT_EQ(dump_json(p), dump_json(Json{{"message", r.text}, {"needsPrivilege", r.needs}})) << r.text;
  }
}

TEST(MtrConfig, OptionsMapToEngine) {
  IpAddr t = *IpAddr::parse("10.0.0.9");
  // With no options the trace is ICMP, 30 hops, privileged. A TTL of 0 is raised to 1, and
  // protocol names are case-sensitive: "UDP" falls back to ICMP with port 0.
  struct {
    MtrOptions o;
    ProbeProtocol proto;
    std::uint16_t port;
    unsigned max_ttl;
    PrivilegeMode mode;
  } rows[] = {
      {{}, ProbeProtocol::Icmp, 0, 30, PrivilegeMode::Privileged},
      {{"udp", 0, true}, ProbeProtocol::Udp, 33434, 1, PrivilegeMode::Unprivileged},
      {{"UDP", 1, false}, ProbeProtocol::Icmp, 0, 1, PrivilegeMode::Privileged},
      {{"tcp", 254}, ProbeProtocol::Tcp, kTcpProbePort, 254, PrivilegeMode::Privileged},
  };
  for (const auto& r : rows) {
    TraceConfig c = round_config(t, r.o);
    EXPECT_EQ(c.protocol, r.proto);
    EXPECT_EQ(c.dest_port, r.port);
    EXPECT_EQ(c.max_ttl, r.max_ttl);
    EXPECT_EQ(c.mode, r.mode);
    EXPECT_EQ(c.max_inflight, 24u);
    EXPECT_EQ(c.packet_size, 84u);
    EXPECT_EQ(c.initial_sequence, 33434);
    EXPECT_TRUE(check_trace_config(c).ok());
  }
  // round_config passes 255 through instead of clamping it, so the refusal and its text come from
  // check_trace_config.
  auto refused = check_trace_config(round_config(t, {std::nullopt, 255}));
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().text, "max_ttl 255 > 254");
}

TEST(MtrRound, LargestTtlRules) {
  auto probe = [](std::uint8_t ttl, ProbeState st) {
    Probe p;
    p.ttl = ttl;
    p.state = st;
    return p;
  };
  using S = ProbeState;
  // TTL 2 is the highest answered, so with no TTL given the result is one past it, 3, leaving the
  // awaited TTL 4 out.
  std::vector<Probe> some = {probe(1, S::Complete), probe(2, S::Complete), probe(3, S::Awaited),
                             probe(4, S::Awaited)};
  EXPECT_EQ(round_largest_ttl(some, 3), 3);
  EXPECT_EQ(round_largest_ttl(some, std::nullopt), 3);
  std::vector<Probe> top = {probe(1, S::Awaited), probe(2, S::Complete), probe(3, S::NotSent)};
  EXPECT_EQ(round_largest_ttl(top, std::nullopt), 2);  // the highest TTL sent caps it
  // With no answer at all the result is 0, however many probes were sent.
  std::vector<Probe> none = {probe(1, S::Awaited), probe(2, S::Awaited)};
  EXPECT_EQ(round_largest_ttl(none, std::nullopt), 0);
}

TEST(MtrRound, SamplesFromProbes) {
  RoundResult r;
  r.largest_ttl = 2;
  auto t0 = ProbeClock::now();
  Probe ok;
  ok.ttl = 1;
  ok.state = ProbeState::Complete;
  ok.sent = t0;
  ok.received = t0 + 1500us;
  ok.responder = IpAddr::parse("10.0.0.1");
  // A reply stamped before its probe keeps its responder but gets no round-trip time, so a
  // negative value never reaches the samples.
  Probe backwards = ok;
  backwards.ttl = 2;
  backwards.received = t0 - 1ms;
  Probe waiting;
  waiting.ttl = 3;
  waiting.state = ProbeState::Awaited;
  Probe failed;
  failed.state = ProbeState::Failed;
  // Five probes give three samples: the awaited one counts as a sample without a time, while the
  // failed and the default-built ones are dropped.
  r.probes = {ok, backwards, waiting, failed, Probe{}};
  RoundSamples s = samples_of_round(r);
  ASSERT_EQ(s.samples.size(), 3u);
  EXPECT_DOUBLE_EQ(*s.samples[0].rtt_ms, 1.5);
  EXPECT_FALSE(s.samples[1].rtt_ms);
  EXPECT_EQ(s.samples[1].responder, IpAddr::parse("10.0.0.1"));
  EXPECT_FALSE(s.samples[2].rtt_ms);
  EXPECT_EQ(s.samples[2].ttl, 3);
  EXPECT_EQ(s.largest_ttl, 2);
}

TEST(IcmpDecode, RepliesErrorsAndShortData) {
  // IPv4 header (ICMP) + time exceeded quoting a UDP probe 33435 -> 33434 to 10.0.0.9.
  std::vector<std::uint8_t> te = {0x45, 0, 0,  56, 0, 0, 0,    0,    64,   1,    0, 0,  10, 0,
                                  0,    2, 10, 0,  0, 1, 11,   0,    0,    0,    0, 0,  0,  0,
                                  0x45, 0, 0,  84, 0, 0, 0,    0,    1,    17,   0, 0,  10, 0,
                                  0,    1, 10, 0,  0, 9, 0x82, 0x9b, 0x82, 0x9a, 0, 64, 0,  0};
  auto m = decode_icmp4(te.data(), te.size(), true);
  ASSERT_TRUE(m);
  EXPECT_EQ(m->kind, IcmpMessage::Kind::TimeExceeded);
  EXPECT_EQ(m->inner_protocol, IPPROTO_UDP);
  EXPECT_EQ(m->inner_dst, IpAddr::parse("10.0.0.9"));
  // For a quoted UDP probe, id holds the source port (0x829b) and seq the destination port
  // (0x829a).
  EXPECT_EQ(m->id, 33435);
  EXPECT_EQ(m->seq, 33434);
  // The quoted ports end at byte 52 of 56, so every shorter prefix must be refused; the last four
  // bytes are the UDP length and checksum.
  for (std::size_t cut = 0; cut < te.size() - 4; ++cut)
    EXPECT_FALSE(decode_icmp4(te.data(), cut, true)) << cut;

  // ICMPv6 data starts at the ICMP header itself, here type 129, with no IP header before it.
  std::vector<std::uint8_t> echo6 = {129, 0, 0, 0, 0x12, 0x34, 0x82, 0x9a};
  auto e = decode_icmp6(echo6.data(), echo6.size());
  ASSERT_TRUE(e);
  EXPECT_EQ(e->kind, IcmpMessage::Kind::EchoReply);
  EXPECT_EQ(e->id, 0x1234);
  EXPECT_EQ(e->seq, 33434);
  std::vector<std::uint8_t> request = {8, 0, 0, 0, 0, 1, 0, 1};
  EXPECT_FALSE(decode_icmp4(request.data(), request.size(), false));  // our own echo request
}

TEST(IcmpDecode, TcpAnswerFromTarget) {
  std::vector<std::uint8_t> syn_ack = {
      0x45, 0,  0,    40,   0, 0, 0, 0, 64,   6,    0,    0,    10,   0,    0,    9,    10, 0, 0, 1,
      0,    80, 0x82, 0x9a, 0, 0, 0, 7, 0x12, 0x34, 0x56, 0x79, 0x50, 0x12, 0xfa, 0xf0, 0,  0, 0, 0};
  auto s = decode_tcp(syn_ack.data(), syn_ack.size(), true);
  ASSERT_TRUE(s);
  EXPECT_EQ(s->source_port, 80);
  EXPECT_EQ(s->dest_port, 33434);
  EXPECT_EQ(s->ack, 0x12345679u);
  EXPECT_EQ(s->flags, 0x12);
  // Past the 20-byte IP header, 13 bytes of TCP end just before the flags byte at offset 13, so
  // the segment is refused.
  EXPECT_FALSE(decode_tcp(syn_ack.data() + 20, 13, false));
  std::vector<std::uint8_t> udp4 = syn_ack;
  // Byte 9 of the IPv4 header is the protocol; 17 is UDP, so the unchanged ports and flags behind
  // it must not be read as TCP.
  udp4[9] = 17;
  EXPECT_FALSE(decode_tcp(udp4.data(), udp4.size(), true));
}
