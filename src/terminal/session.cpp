#include "terminal/session.hpp"

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <fmt/format.h>

#include <condition_variable>

#include "core/events.hpp"
#include "core/runtime.hpp"
#include "util/base64.hpp"
#include "util/tcp.hpp"

namespace vx {

InputQueue::InputQueue() : efd_(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {}
InputQueue::~InputQueue() {
  if (efd_ >= 0) ::close(efd_);
}

void InputQueue::signal() {
  std::uint64_t one = 1;
  [[maybe_unused]] auto n = ::write(efd_, &one, sizeof one);
}

bool InputQueue::push(InputMsg m) {
  {
    std::lock_guard lk(mu_);
    if (!receiver_) return false;
    q_.push_back(std::move(m));
  }
  signal();
  return true;
}

std::optional<InputMsg> InputQueue::try_pop(bool& ended) {
  std::lock_guard lk(mu_);
  ended = false;
  if (!q_.empty()) {
    InputMsg m = std::move(q_.front());
    q_.pop_front();
    return m;
  }
  std::uint64_t drain;
  [[maybe_unused]] auto n = ::read(efd_, &drain, sizeof drain);
  if (senders_ == 0) {
    ended = true;
    signal();  // stays readable: the end is permanent
  }
  return std::nullopt;
}

void InputQueue::add_sender() {
  std::lock_guard lk(mu_);
  ++senders_;
}

void InputQueue::drop_sender() {
  {
    std::lock_guard lk(mu_);
    --senders_;
  }
  signal();
}

void InputQueue::drop_receiver() {
  std::lock_guard lk(mu_);
  receiver_ = false;
  q_.clear();
}

std::pair<std::shared_ptr<SessionInput>, InputReceiver> make_input_channel() {
  auto q = std::make_shared<InputQueue>();
  return {std::make_shared<SessionInput>(q), InputReceiver(q)};
}

void append_replay_buffer(ReplayBuffer& buf, std::string_view data) {
  if (data.size() >= kReplayLimit) {
    buf.bytes.assign(data.substr(data.size() - kReplayLimit));
    return;
  }
  buf.bytes.append(data);
  if (buf.bytes.size() > kReplayLimit) buf.bytes.erase(0, buf.bytes.size() - kReplayLimit);
}

void emit_pane_event(const PaneEmitter& em, const char* name, Json payload) {
  if (!em.current()) return;
  if (payload.is_object()) {
    payload["paneId"] = em.pane_id;
    payload["session"] = em.generation;
  }
  (void)emit_event_value(*em.app, name, payload);
}

std::string connect_timed_out_text(std::chrono::seconds limit) {
  return fmt::format("Connection timed out after {}s", limit.count());
}

void emit_terminal_timeout(const PaneEmitter& em) { emit_terminal_error(em, connect_timed_out_text()); }

void emit_terminal_error(const PaneEmitter& em, const std::string& message) {
  if (!em.current()) return;
  (void)emit_event_value(*em.app, "terminal://error",
                         Json{{"paneId", em.pane_id}, {"session", em.generation}, {"message", message}});
}

void emit_terminal_closed(const PaneEmitter& em, const std::string& reason) {
  if (!em.current()) return;
  (void)emit_event_value(*em.app, "terminal://closed",
                         Json{{"paneId", em.pane_id}, {"session", em.generation}, {"reason", reason}});
}

void emit_terminal_data(const PaneEmitter& em, std::string_view bytes, std::uint64_t offset) {
  if (!em.current()) return;
  (void)emit_event_value(*em.app, "terminal://data",
                         Json{{"paneId", em.pane_id},
                              {"session", em.generation},
                              {"data", base64_encode(bytes)},
                              {"offset", offset}});
}

std::pair<std::uint64_t, std::shared_ptr<std::atomic<std::uint64_t>>> take_over_pane(
    TerminalState& state, const std::string& pane_id, std::shared_ptr<SessionInput> sender) {
  std::shared_ptr<std::atomic<std::uint64_t>> counter;
  {
    std::lock_guard lk(state.generations_mutex);
    auto& slot = state.pane_generation[pane_id];
    if (!slot) slot = std::make_shared<std::atomic<std::uint64_t>>(0);
    counter = slot;
  }
  std::uint64_t gen = counter->fetch_add(1) + 1;
  std::shared_ptr<SessionInput> old;
  {
    std::lock_guard lk(state.inputs_mutex);
    old = std::exchange(state.inputs[pane_id], std::move(sender));
    if (old) old->send(InputMsg{InputMsg::Close});
    old.reset();
  }
  return {gen, counter};
}

void OutputBatcher::flush() {
  // Kept before it is sent: a pane that asks for the kept output after it
  // subscribed either finds these bytes there or hears them, by position.
  if (replay_) {
    std::lock_guard lk(replay_->mu);
    append_replay_buffer(*replay_, pending_);
    replay_->end += pending_.size();
  }
  emit_terminal_data(em_, pending_, shown_);
  shown_ += pending_.size();
  pending_.clear();
}

bool end_all_sessions(TerminalState& state, std::chrono::milliseconds limit) {
  bool told = false;
  {
    std::lock_guard lk(state.inputs_mutex);
    for (auto& [pane, input] : state.inputs)
      if (input) told = input->send(InputMsg{InputMsg::Close, "quit"}) || told;
  }
  std::unique_lock lk(state.running_mutex);
  state.running_cv.wait_for(lk, limit, [&] { return state.running == 0; });
  return told;
}

namespace {

// The connect procedure's outcome, shared with the thread that runs it.
struct ConnectJob {
  std::mutex mu;
  std::condition_variable cv;
  bool done = false;
  std::optional<std::string> error;
  bool late_lookup = false;  // the error is the lookup's own deadline
};

// How long past the deadline the pane waits for the connect to tell that the
// name never resolved: both deadlines fall together, and the lookup's text
// says more than a time-out.
constexpr std::chrono::seconds kLateLookupGrace{1};

enum class ConnectOutcome { Up, Failed, TimedOut, Abandoned };

// The pane's size as last given while connecting, applied once the session
// is up: the page sizes its pane as soon as it opens, before that.
struct PendingSize {
  std::optional<std::pair<std::uint16_t, std::uint16_t>> cols_rows;
};

// Counts a session among TerminalState's connected ones while it is up.
class ConnectedMark {
 public:
  explicit ConnectedMark(const AppHandle& app) : term_(app->states().find<TerminalState>()) {
    if (term_) ++term_->connected;
  }
  ~ConnectedMark() {
    if (term_) --term_->connected;
  }
  ConnectedMark(const ConnectedMark&) = delete;
  ConnectedMark& operator=(const ConnectedMark&) = delete;

 private:
  std::shared_ptr<TerminalState> term_;
};

ConnectOutcome race_connect(const std::shared_ptr<NetworkSession>& session, InputReceiver& rx,
                            const PaneEmitter& em, const ConnectClock& clock, std::string& error,
                            PendingSize& size, std::string& reason) {
  auto job = std::make_shared<ConnectJob>();
  Runtime::get().spawn_long([session, job, em] {
    auto up = session->connect(em);
    std::lock_guard lk(job->mu);
    if (!up) {
      job->error = up.error().text;
      job->late_lookup = up.error().code == kLookupTimedOut;
    }
    job->done = true;
    job->cv.notify_all();
  });
  // The connect's deadline, on the pane's clock.
  auto deadline = clock() + kConnectDeadline - (std::chrono::steady_clock::now() - session->asked);
  for (;;) {
    bool ended = false;
    while (auto m = rx.try_pop(ended)) {
      if (m->kind == InputMsg::Close) {
        if (!m->data.empty()) reason = m->data;
        return ConnectOutcome::Abandoned;
      }
      if (m->kind == InputMsg::Resize) size.cols_rows = {m->cols, m->rows};
      // keystrokes before the session is up are dropped
    }
    if (ended) return ConnectOutcome::Abandoned;
    std::unique_lock lk(job->mu);
    bool done = job->cv.wait_for(lk, std::chrono::milliseconds(10), [&] { return job->done; });
    const bool limit_runs = !session->answered.load();
    // Read on every turn, so a test that moves the clock sees it looked.
    const bool past = clock() >= deadline;
    if (limit_runs && past && !done) done = job->cv.wait_for(lk, kLateLookupGrace, [&] { return job->done; });
    if (done && job->late_lookup) {
      error = *job->error;
      return ConnectOutcome::Failed;
    }
    // Any other outcome that comes once the deadline has passed (the
    // library's own time-out among them) is the deadline's.
    if (limit_runs && clock() >= deadline) return ConnectOutcome::TimedOut;
    if (!done) continue;
    if (!job->error) return ConnectOutcome::Up;
    error = *job->error;
    return ConnectOutcome::Failed;
  }
}

// Counts a session task among TerminalState's running ones until it ends.
class RunningMark {
 public:
  explicit RunningMark(const AppHandle& app) : term_(app->states().find<TerminalState>()) {
    if (!term_) return;
    std::lock_guard lk(term_->running_mutex);
    ++term_->running;
  }
  ~RunningMark() {
    if (!term_) return;
    std::lock_guard lk(term_->running_mutex);
    if (--term_->running == 0) term_->running_cv.notify_all();
  }
  RunningMark(const RunningMark&) = delete;
  RunningMark& operator=(const RunningMark&) = delete;

 private:
  std::shared_ptr<TerminalState> term_;
};

// Keeps why the session ended beside its output, then tells the pane.
void announce_end(const PaneEmitter& em, const std::shared_ptr<ReplayBuffer>& replay,
                  const std::string& reason) {
  if (replay) {
    std::lock_guard lk(replay->mu);
    replay->ended = reason;
  }
  emit_terminal_closed(em, reason);
}

}  // namespace

void run_network_session(std::shared_ptr<NetworkSession> session, InputReceiver rx, PaneEmitter em,
                         std::shared_ptr<std::atomic<bool>> alive, std::shared_ptr<ReplayBuffer> replay,
                         ConnectClock clock) {
  RunningMark task_mark(em.app);
  std::string error;
  std::string reason = "user";
  PendingSize size;
  switch (race_connect(session, rx, em, clock, error, size, reason)) {
    case ConnectOutcome::Up:
      break;
    case ConnectOutcome::Failed:
      rx.close();
      alive->store(false);
      emit_terminal_error(em, error);
      announce_end(em, replay, "failed");
      return;
    case ConnectOutcome::TimedOut:
      rx.close();
      alive->store(false);
      emit_terminal_timeout(em);
      announce_end(em, replay, "failed");
      return;
    case ConnectOutcome::Abandoned:
      rx.close();
      alive->store(false);
      announce_end(em, replay, reason);
      return;
  }
  if (size.cols_rows) session->resize(size.cols_rows->first, size.cols_rows->second);
  std::optional<ConnectedMark> mark(std::in_place, em.app);
  alive->store(true);
  emit_pane_event(em, "terminal://connected", Json::object());

  OutputBatcher out(em, replay);
  auto next_tick = std::chrono::steady_clock::now() + kFlushTick;
  std::string chunk;
  bool running = true;
  bool readable = false;
  while (running) {
    chunk.clear();
    if (!session->read_output(readable, chunk)) {
      running = false;
      reason = session->ended_by;
    }
    if (!chunk.empty()) out.add(chunk);
    if (!running) break;

    auto now = std::chrono::steady_clock::now();
    if (now >= next_tick) {
      if (!out.empty()) out.flush();
      if (!session->tick()) {
        reason = "network";
        break;
      }
      next_tick = now + kFlushTick;
    }
    int wait_ms =
        static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(next_tick - now).count());
    pollfd fds[2] = {{session->poll_fd(), POLLIN, 0}, {rx.fd(), POLLIN, 0}};
    int n = ::poll(fds, 2, std::max(wait_ms, 0) + 1);
    readable = n > 0 && (fds[0].revents & (POLLIN | POLLHUP | POLLERR));
    if (n > 0 && fds[1].revents) {
      bool ended = false;
      while (auto m = rx.try_pop(ended)) {
        if (m->kind == InputMsg::Close) {
          if (!m->data.empty()) reason = m->data;
          running = false;
          break;
        }
        if (m->kind == InputMsg::Data) session->write_input(m->data);
        if (m->kind == InputMsg::Resize) session->resize(m->cols, m->rows);
      }
      if (ended) running = false;
    }
  }
  rx.close();
  if (!out.empty()) out.flush();
  session->shutdown();
  mark.reset();
  alive->store(false);
  announce_end(em, replay, reason);
}

}  // namespace vx
