#pragma once
#include <future>
#include <mutex>
#include <optional>

#include "core/catalogue.hpp"
#include "stream/stop_signal.hpp"

namespace vx {

// The running share and the running listener, each stopped by its sender.
// The last listener's loop is ready once it has let go of the port.
struct BeamState {
  std::mutex share_mutex;
  std::optional<StopSender> share_stop;
  std::mutex listen_mutex;
  std::optional<StopSender> listen_stop;
  std::shared_future<void> listen_done;
};

void register_beam_commands(Catalogue& c);

}  // namespace vx
