#pragma once
// The two ways the engine sends probes and reads what comes back.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <poll.h>

#include "mtr/probe_engine.hpp"
#include "util/result.hpp"

namespace vx {

// Called for a reply to probe `index` from `responder`.
using ReplyFn = std::function<void(std::size_t index, const IpAddr& responder)>;

class Prober {
 public:
  virtual ~Prober() = default;
  virtual Result<void> open() = 0;
  // Sends the probe at `index` (its TTL and sequence are set); stamps its send time.
  virtual Result<void> send(Probe& probe, std::size_t index) = 0;
  // Descriptors to wait on; `handle` gets them back with their revents.
  virtual void poll_set(const std::vector<Probe>& probes, std::vector<pollfd>& fds) = 0;
  virtual void handle(const std::vector<pollfd>& fds, const ReplyFn& on_reply) = 0;
};

// Raw sockets: needs CAP_NET_RAW.
std::unique_ptr<Prober> make_raw_prober(const TraceConfig& cfg);
// Ping sockets and ordinary sockets with the error queue: no capability.
std::unique_ptr<Prober> make_socket_prober(const TraceConfig& cfg);

// Bytes of payload so that the whole IP packet has the configured size.
std::size_t probe_payload_size(const TraceConfig& cfg, std::size_t transport_header);

}  // namespace vx
