/*
 * Hands a stream from one run to the next. The mutex guards the current flags and run number,
 * while the atomic generation is read without it, so a token can check itself without locking.
 */
#include "stream/stream_control.hpp"

namespace vx {

std::uint64_t begin_stream(StreamControl& sc, StopFlag flag, EndFlag end) {
  // Incremented before the lock: the previous run stops being current now.
  std::uint64_t run_id = sc.generation->fetch_add(1) + 1;
  std::lock_guard lk(sc.mutex);
  if (sc.current_stop) sc.current_stop->store(true);
  sc.current_stop = std::move(flag);
  sc.current_end = std::move(end);
  sc.current_run = run_id;
  return run_id;
}

StoppedRun stop_stream(StreamControl& sc) {
  std::lock_guard lk(sc.mutex);
  StoppedRun found;
  if (sc.current_stop) {
    sc.current_stop->store(true);
    sc.current_stop.reset();
    // The end flag moves to the caller, who may claim the end with it; a second stop finds no flag
    // and returns run 0.
    found = {sc.current_run, std::move(sc.current_end)};
  }
  sc.current_end.reset();
  return found;
}

void end_failed_run(StreamControl& sc, const RunToken& token) {
  std::lock_guard lk(sc.mutex);
  // The flag is compared by pointer, so only the run that put it there can clear it.
  if (sc.current_run != token.run_id || !sc.current_stop || sc.current_stop != token.stop) return;
  sc.current_stop->store(true);
  sc.current_stop.reset();
  sc.current_end.reset();
  (void)token.claim_end();
}

}  // namespace vx
