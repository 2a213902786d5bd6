#pragma once
// Keeps streaming runs apart: a new run makes itself current and stops the
// previous one; a stop leaves the run current so it may send its last event.
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <utility>

namespace vx {

using StopFlag = std::shared_ptr<std::atomic<bool>>;
inline StopFlag make_stop_flag() { return std::make_shared<std::atomic<bool>>(false); }

// Set by whoever tells a run's end (its program ending, or a stop with no
// program left to tell it): whichever comes first, the end is told once.
using EndFlag = std::shared_ptr<std::atomic<bool>>;
inline EndFlag make_end_flag() { return std::make_shared<std::atomic<bool>>(false); }
// True for the one caller that may tell the end.
inline bool claim_end(const EndFlag& told) { return told && !told->exchange(true); }

struct StreamControl {
  std::shared_ptr<std::atomic<std::uint64_t>> generation = std::make_shared<std::atomic<std::uint64_t>>(0);
  std::mutex mutex;
  StopFlag current_stop;  // null before the first run and after a stop
  EndFlag current_end;    // the current run's, while it is live
  std::uint64_t current_run = 0;
};

// What a stop found live: the run it stopped (0 for none) and its end flag.
struct StoppedRun {
  std::uint64_t run = 0;
  EndFlag end;
  // The run had not ended yet: its end is still to be told, by the stop or
  // by the run's own worker.
  bool live() const { return run != 0 && end && !end->load(); }
};

// Makes the run holding `flag` current; sets and forgets the previous flag.
std::uint64_t begin_stream(StreamControl& sc, StopFlag flag, EndFlag end = nullptr);
// Sets and forgets the current flag; the generation is untouched.
StoppedRun stop_stream(StreamControl& sc);

// What each worker of a run holds.
struct RunToken {
  StopFlag stop;
  std::shared_ptr<std::atomic<std::uint64_t>> generation;
  std::uint64_t run_id = 0;
  EndFlag end = make_end_flag();

  bool current() const { return generation->load() == run_id; }
  bool stopped() const { return stop->load(); }
  // Stream readers send only while both hold.
  bool live() const { return !stopped() && current(); }
  // True once, for the caller that tells this run's end.
  bool claim_end() const { return vx::claim_end(end); }
};

// A start that failed after its run began: the run is left with nothing to
// stop and no end to tell, so a later stop says it stopped nothing. A run
// a stop or a newer start has taken already is left to them.
void end_failed_run(StreamControl& sc, const RunToken& token);

// end_failed_run to be called later, by a start whose task never ran: the
// state object outlives every call.
inline std::function<void()> abandon_run(StreamControl& sc, RunToken token) {
  return [&sc, token = std::move(token)] { end_failed_run(sc, token); };
}

// Ends the run as end_failed_run when dropped before started() is called:
// every way a start command can fail, its own errors and its callees'.
class StartingRun {
 public:
  StartingRun(StreamControl& sc, RunToken token) : sc_(sc), token_(std::move(token)) {}
  StartingRun(const StartingRun&) = delete;
  StartingRun& operator=(const StartingRun&) = delete;
  ~StartingRun() {
    if (!started_) end_failed_run(sc_, token_);
  }
  void started() { started_ = true; }

 private:
  StreamControl& sc_;
  RunToken token_;
  bool started_ = false;
};

}  // namespace vx
