#include "stream/stream_control.hpp"

namespace vx {

std::uint64_t begin_stream(StreamControl& sc, StopFlag flag) {
  // Incremented before the lock: the previous run stops being current now.
  std::uint64_t run_id = sc.generation->fetch_add(1) + 1;
  std::lock_guard lk(sc.mutex);
  if (sc.current_stop) sc.current_stop->store(true);
  sc.current_stop = std::move(flag);
  return run_id;
}

void stop_stream(StreamControl& sc) {
  std::lock_guard lk(sc.mutex);
  if (sc.current_stop) {
    sc.current_stop->store(true);
    sc.current_stop.reset();
  }
}

}  // namespace vx
