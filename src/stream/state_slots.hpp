#pragma once
// Building blocks of the tools' shared state objects.
#include <memory>
#include <mutex>
#include <optional>

#include "stream/child_run.hpp"
#include "stream/stop_signal.hpp"
#include "stream/stream_control.hpp"

namespace vx {

// A UDP server's stop handle; starting the server again replaces (and stops) it.
struct ListenerSlot {
  std::mutex mutex;
  std::optional<StopSender> stop;
};

// A streamed child program's run: its output stream and the running child.
struct StreamedChild {
  StreamControl stream;
  std::shared_ptr<ChildSlot> child = std::make_shared<ChildSlot>();
};

}  // namespace vx
