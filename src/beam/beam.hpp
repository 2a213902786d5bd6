#pragma once
#include <future>
#include <mutex>
#include <optional>

#include "core/catalogue.hpp"
#include "stream/stop_signal.hpp"

namespace vx {

// The running share and the running listener, each stopped by its sender.
// The last share's and the last listener's loops are ready once they have
// let go of their ports.
struct BeamState {
  std::mutex share_mutex;
  std::optional<StopSender> share_stop;
  std::shared_future<void> share_done;
  std::mutex listen_mutex;
  std::optional<StopSender> listen_stop;
  std::shared_future<void> listen_done;
};

void register_beam_commands(Catalogue& c);

}  // namespace vx
