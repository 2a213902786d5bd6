/*
 * Runs one probing round: it checks the configuration, opens a prober for the chosen mode, then
 * alternates between sending probes in TTL order and polling for replies. The prober reports each
 * reply by probe index through on_reply, which completes the probe, frees its place in the window
 * and notes the lowest TTL at which the target answered. That TTL stops further sending and lets
 * the round end early. Afterwards the unsent probes beyond the target are marked and the largest
 * useful TTL is worked out.
 */
#include "mtr/probe_engine.hpp"

#include <poll.h>

#include <algorithm>
#include <cerrno>

#include "mtr/probe_socket.hpp"
#include "mtr/probers.hpp"

namespace vx {

Result<void> check_trace_config(const TraceConfig& cfg) {
  if (cfg.max_ttl > kEngineMaxTtl)
    return Error{"max_ttl " + std::to_string(cfg.max_ttl) + " > " + std::to_string(kEngineMaxTtl)};
  if (cfg.first_ttl == 0 || cfg.first_ttl > cfg.max_ttl)
    return Error{"first_ttl " + std::to_string(cfg.first_ttl) + " is outside 1.." +
                 std::to_string(cfg.max_ttl)};
  if (cfg.max_inflight == 0) return Error{"max_inflight must be at least 1"};
  return {};
}

// Without an answer from the target, the result is one hop past the highest reply, so the first
// silent hop still shows, but never past what was sent: replies up to 5 with 24 sent give 6, with
// 5 sent give 5. No reply at all gives 0.
std::uint8_t round_largest_ttl(const std::vector<Probe>& probes, std::optional<std::uint8_t> target_ttl) {
  if (target_ttl) return *target_ttl;
  std::uint8_t highest_reply = 0, highest_sent = 0;
  bool any_reply = false;
  for (const auto& p : probes) {
    if (p.state == ProbeState::Awaited || p.state == ProbeState::Complete)
      highest_sent = std::max(highest_sent, p.ttl);
    if (p.state == ProbeState::Complete) {
      any_reply = true;
      highest_reply = std::max(highest_reply, p.ttl);
    }
  }
  if (!any_reply) return 0;
  return static_cast<std::uint8_t>(std::min<unsigned>(highest_reply + 1u, highest_sent));
}

std::size_t probe_payload_size(const TraceConfig& cfg, std::size_t transport_header) {
  std::size_t ip = cfg.target.family == AF_INET ? 20 : 40;
  std::size_t fixed = ip + transport_header;
  // The subtraction is unsigned, so a packet size below the headers must yield 0 instead of
  // wrapping. For IPv4 with an 8-byte header, 84 leaves 84 - 28 = 56.
  return cfg.packet_size > fixed ? cfg.packet_size - fixed : 0;
}

Result<RoundResult> run_probe_round(const TraceConfig& cfg) {
  if (auto checked = check_trace_config(cfg); !checked) return checked.error();
  std::unique_ptr<Prober> prober =
      cfg.mode == PrivilegeMode::Privileged ? make_raw_prober(cfg) : make_socket_prober(cfg);
  if (auto opened = prober->open(); !opened) return opened.error();

  RoundResult out;
  auto& probes = out.probes;
  for (unsigned ttl = cfg.first_ttl; ttl <= cfg.max_ttl; ++ttl) {
    Probe p;
    p.ttl = static_cast<std::uint8_t>(ttl);
    p.sequence = static_cast<std::uint16_t>(cfg.initial_sequence + (ttl - cfg.first_ttl));
    probes.push_back(p);
  }

  const auto start = ProbeClock::now();
  std::size_t next = 0;
  unsigned inflight = 0;
  std::optional<std::uint8_t> target_ttl;
  ProbeClock::time_point last_reply = start;
  std::vector<pollfd> fds;

  auto on_reply = [&](std::size_t index, const IpAddr& responder) {
    // Drops duplicates and unknown indexes; counting one reply twice would lower the unsigned
    // inflight too far.
    if (index >= probes.size() || probes[index].state != ProbeState::Awaited) return;
    Probe& p = probes[index];
    p.received = ProbeClock::now();
    p.state = ProbeState::Complete;
    p.responder = responder;
    last_reply = p.received;
    --inflight;
    // Probes sent past the target are answered by it too, so the lowest TTL is its real distance.
    if (responder == cfg.target) target_ttl = target_ttl ? std::min(*target_ttl, p.ttl) : p.ttl;
  };

  auto pump = [&](int wait_ms) {
    fds.clear();
    prober->poll_set(probes, fds);
    int rc = ::poll(fds.data(), fds.size(), wait_ms);
    // An interrupted wait counts as an empty one; the main loop then looks at the clock again.
    if (rc < 0 && errno != EINTR) return false;
    if (rc > 0) prober->handle(fds, on_reply);
    return true;
  };

  for (;;) {
    // Only a reply frees a place, so a full window of silent hops holds back the higher TTLs until
    // the round ends.
    while (next < probes.size() && inflight < cfg.max_inflight &&
           !(target_ttl && probes[next].ttl > *target_ttl)) {
      if (auto sent = prober->send(probes[next], next); !sent) return sent.error();
      probes[next].state = ProbeState::Awaited;
      ++inflight;
      ++next;
      // Take replies that are already in before sending on, so a quick
      // answer is not stamped late behind the rest of the burst.
      if (!pump(0)) return socket_error("Cannot wait for replies", errno);
    }
    auto now = ProbeClock::now();
    auto elapsed = now - start;
    if (elapsed >= cfg.max_round) break;
    if (target_ttl && elapsed >= cfg.min_round && now - last_reply >= cfg.grace) break;

    // Sleep until the round could next end; a reply wakes the wait at once,
    // so nothing is measured later for it and an idle round costs few wake-ups.
    auto deadline = start + cfg.max_round;
    // With the default times, a last reply at 350 ms ends the round at max(400, 350 + 100) = 450
    // ms.
    if (target_ttl) deadline = std::min(deadline, std::max(start + cfg.min_round, last_reply + cfg.grace));
    // Rounded up, because truncating the last fraction of a millisecond to 0 would make the loop
    // spin.
    auto wait = std::chrono::ceil<std::chrono::milliseconds>(deadline - now);
    int wait_ms = static_cast<int>(std::clamp<std::chrono::milliseconds::rep>(wait.count(), 1, 1000));
    if (!pump(wait_ms)) return socket_error("Cannot wait for replies", errno);
  }
  // Unsent probes at or below the target's TTL, or in a round without its answer, stay NotSent.
  for (std::size_t i = next; i < probes.size(); ++i)
    if (target_ttl && probes[i].ttl > *target_ttl) probes[i].state = ProbeState::Skipped;
  out.largest_ttl = round_largest_ttl(probes, target_ttl);
  return out;
}

}  // namespace vx
