#include "stream/child_run.hpp"

#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <csignal>

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include "core/runtime.hpp"
#include "util/lines.hpp"
#include "util/os_error.hpp"

namespace vx {

RunToken begin_run(StreamControl& stream) {
  RunToken t;
  t.stop = make_stop_flag();
  t.generation = stream.generation;
  t.run_id = begin_stream(stream, t.stop, t.end);
  return t;
}

StoppedRun stop_child_run(StreamControl& stream, ChildSlot& slot) {
  StoppedRun stopped = stop_stream(stream);
  std::unique_ptr<Child> old;
  {
    std::lock_guard lk(slot.mutex);
    old = std::move(slot.child);
  }
  if (old) old->kill_and_reap();
  return stopped;
}

InterruptResult interrupt_child_run(StreamControl& stream, const std::shared_ptr<ChildSlot>& slot, int sig,
                                    std::chrono::milliseconds grace) {
  std::uint64_t run_id = stream.generation->load();
  int pidfd = -1;
  bool ended = false;  // the current run's child ended by itself
  {
    std::lock_guard lk(slot->mutex);
    // Only the current run's child: a newer run whose start is still to come
    // must be stopped, not left to start.
    const bool ours = slot->child && slot->run_id == run_id;
    // Told to end by an earlier stop and ending: nothing more to stop.
    if (ours && slot->interrupted) return {Interrupted::idle, run_id};
    ended = ours && slot->child->reaped();
    if (ours && !ended && slot->child->kill(sig)) {
      slot->interrupted = true;
      pidfd = ::fcntl(slot->child->pidfd(), F_DUPFD_CLOEXEC, 0);
    }
  }
  if (ended) {
    // Its watcher reaped it and tells its end after the last lines, unless
    // it has told it already: the run is left to finish, its lines kept.
    bool told;
    {
      std::lock_guard lk(stream.mutex);
      told = !stream.current_end || stream.current_end->load();
    }
    if (!told) return {Interrupted::child, run_id};
  }
  if (pidfd < 0) {
    // No child left to tell the end: this stop tells it, unless the watcher
    // has (a child that ended as the stop came).
    StoppedRun stopped = stop_child_run(stream, *slot);
    if (claim_end(stopped.end)) return {Interrupted::no_child, stopped.run};
    return {Interrupted::idle, stopped.run};
  }
  // The run's watcher reaps the child and reports its end; this only makes
  // sure that end comes. A newer run has killed the child already.
  Runtime::get().spawn_long([slot, pidfd, run_id, generation = stream.generation, grace] {
    pollfd p{pidfd, POLLIN, 0};
    int r;
    do {
      r = ::poll(&p, 1, static_cast<int>(grace.count()));
    } while (r < 0 && errno == EINTR);
    ::close(pidfd);
    if (r > 0) return;
    std::lock_guard lk(slot->mutex);
    if (generation->load() == run_id && slot->child) slot->child->kill(SIGKILL);
  });
  return {Interrupted::child, run_id};
}

namespace {

// The tools run here print lines of a few hundred bytes.
constexpr std::size_t kMaxOutputLine = 64 * 1024;

// Reads fd line by line on the calling thread while the run is live; closes fd.
void stream_output_lines(int fd, const RunToken& token, const LineHandler& on_line) {
  LineReader reader(fd, kMaxOutputLine);
  for (;;) {
    auto line = reader.next();
    // A read error or a runaway line ends the reading; the child then
    // meets a closed pipe.
    if (!line || !*line || !token.live()) break;
    on_line(**line);
  }
  ::close(fd);
}

// Counts the output readers still reading, so the end of a run is reported
// only after its last lines.
struct OutputDrain {
  explicit OutputDrain(int readers) : left(readers) {}
  void reader_done() {
    std::lock_guard lk(mu);
    if (--left <= 0) cv.notify_all();
  }
  // True once every reader has finished, or false after `limit`.
  bool wait(std::chrono::milliseconds limit) {
    std::unique_lock lk(mu);
    return cv.wait_for(lk, limit, [this] { return left <= 0; });
  }

 private:
  std::mutex mu;
  std::condition_variable cv;
  int left;
};

// Waits on the child's pidfd (a copy, as a stop may drop the Child at any
// time). When the child ends by itself, waits for its output to be read
// (bounded, as a grandchild may keep a pipe open) and calls `on_natural_end`
// if the run is still current and not stopped. A stop or a newer start kills
// the child itself, which ends this wait too; a superseded watcher leaves the
// slot alone.
void watch_child(std::shared_ptr<ChildSlot> slot, RunToken token, int pidfd,
                 std::function<void()> on_natural_end, std::shared_ptr<OutputDrain> drain) {
  using namespace std::chrono_literals;
  for (;;) {
    pollfd p{pidfd, POLLIN, 0};
    int r = ::poll(&p, 1, -1);
    if (r < 0 && errno == EINTR) continue;
    break;
  }
  ::close(pidfd);
  {
    std::lock_guard lk(slot->mutex);
    // Only the current run's child can be in the slot.
    if (!token.current() || !slot->child) return;
    auto ended = slot->child->try_wait();
    if (!ended || !*ended) return;
  }
  // A stop that killed the child tells the end itself.
  if (token.stopped()) return;
  // The last lines may still be in the pipe: they come before the end.
  drain->wait(2s);
  if (token.current() && token.claim_end() && on_natural_end) on_natural_end();
}

}  // namespace

Result<void> start_child_run(std::shared_ptr<ChildSlot> slot, const RunToken& token,
                             const ChildRunSpec& spec) {
  std::unique_ptr<Child> previous;
  int out = -1, err = -1, pidfd = -1;
  {
    // Under the slot lock: a start whose run is no longer live (stopped or
    // replaced before its task ran) must not kill the newer run's child.
    std::lock_guard lk(slot->mutex);
    if (!token.live()) return {};
    previous = std::move(slot->child);
    if (previous) previous->kill_and_reap();
    SpawnOptions opts;
    opts.in = Stdio::Inherit;
    opts.out = Stdio::Pipe;
    opts.err = spec.on_stderr && !spec.terminal ? Stdio::Pipe : Stdio::Null;
    opts.terminal = spec.terminal;
    opts.path = spec.path;
    auto started = Child::spawn(spec.argv, opts);
    if (!started) return Error{spec.start_error_prefix + started.error().text, started.error().code};
    auto child = std::move(*started);
    out = child->take_stdout();
    if (out < 0) return Error{"Failed to capture stdout"};
    if (spec.on_stderr && !spec.terminal) {
      err = child->take_stderr();
      if (err < 0) {
        ::close(out);
        return Error{"Failed to capture stderr"};
      }
    }
    pidfd = ::fcntl(child->pidfd(), F_DUPFD_CLOEXEC, 0);
    if (pidfd < 0) {
      int e = errno;
      ::close(out);
      if (err >= 0) ::close(err);
      return Error{spec.start_error_prefix + os_error_text(e), e};
    }
    slot->child = std::move(child);
    slot->run_id = token.run_id;
    slot->interrupted = false;
  }
  auto drain = std::make_shared<OutputDrain>(err >= 0 ? 2 : 1);
  auto& rt = Runtime::get();
  rt.spawn_long([out, token, drain, h = spec.on_stdout] {
    stream_output_lines(out, token, h);
    drain->reader_done();
  });
  if (err >= 0)
    rt.spawn_long([err, token, drain, h = spec.on_stderr] {
      stream_output_lines(err, token, h);
      drain->reader_done();
    });
  rt.spawn_long([slot, token, pidfd, drain, end = spec.on_natural_end] {
    watch_child(slot, token, pidfd, end, drain);
  });
  return {};
}

bool looks_like_option(const std::string& host) { return !host.empty() && host[0] == '-'; }

}  // namespace vx
