#pragma once
// Keeps streaming runs apart: a new run makes itself current and stops the
// previous one; a stop leaves the run current so it may send its last event.
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>

namespace vx {

using StopFlag = std::shared_ptr<std::atomic<bool>>;
inline StopFlag make_stop_flag() { return std::make_shared<std::atomic<bool>>(false); }

struct StreamControl {
  std::shared_ptr<std::atomic<std::uint64_t>> generation = std::make_shared<std::atomic<std::uint64_t>>(0);
  std::mutex mutex;
  StopFlag current_stop;  // null before the first run and after a stop
};

// Makes the run holding `flag` current; sets and forgets the previous flag.
std::uint64_t begin_stream(StreamControl& sc, StopFlag flag);
// Sets and forgets the current flag; the generation is untouched.
void stop_stream(StreamControl& sc);

// What each worker of a run holds.
struct RunToken {
  StopFlag stop;
  std::shared_ptr<std::atomic<std::uint64_t>> generation;
  std::uint64_t run_id = 0;

  bool current() const { return generation->load() == run_id; }
  bool stopped() const { return stop->load(); }
  // Stream readers send only while both hold.
  bool live() const { return !stopped() && current(); }
};

}  // namespace vx
