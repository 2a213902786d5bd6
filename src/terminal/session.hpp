#pragma once
// The terminal's session model, shared by every session kind: the input
// channel, the per-pane generation that silences replaced sessions, the
// session record with its replay buffer, output batching and the common
// connect-then-pump skeleton of network sessions.
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>

#include "core/app.hpp"
#include "util/json.hpp"
#include "util/result.hpp"

namespace vx {

inline constexpr std::size_t kReplayLimit = 262144;
inline constexpr std::size_t kFlushAbove = 32767;
inline constexpr std::chrono::milliseconds kFlushTick{16};
inline constexpr std::chrono::seconds kConnectDeadline{15};
// What a pane or a backup shows when its connect deadline passes.
std::string connect_timed_out_text(std::chrono::seconds limit = kConnectDeadline);

// The clock the connect and backup deadlines are measured on: the steady
// clock unless a test moves time itself.
using ConnectClock = std::function<std::chrono::steady_clock::time_point()>;

struct InputMsg {
  enum Kind { Data, Resize, Close } kind = Data;
  std::string data;  // Close: why, when not the user ("quit")
  std::uint16_t cols = 0, rows = 0;
};

// The queue between the senders (the pane's entry in TerminalState) and the
// one session that reads it. Its eventfd is readable while messages wait or
// once every sender is gone, so a session can poll it beside its socket.
class InputQueue {
 public:
  InputQueue();
  ~InputQueue();
  bool push(InputMsg m);  // false when the receiver is gone
  // A message, or nullopt when none waits. `ended` is set once every sender
  // is gone and the queue is empty.
  std::optional<InputMsg> try_pop(bool& ended);
  int fd() const { return efd_; }
  void add_sender();
  void drop_sender();
  void drop_receiver();

 private:
  void signal();
  std::mutex mu_;
  std::deque<InputMsg> q_;
  int senders_ = 0;
  bool receiver_ = true;
  int efd_ = -1;
};

// The sending end kept in TerminalState (one per pane).
struct SessionInput {
  explicit SessionInput(std::shared_ptr<InputQueue> q) : queue(std::move(q)) { queue->add_sender(); }
  ~SessionInput() { queue->drop_sender(); }
  SessionInput(const SessionInput&) = delete;
  SessionInput& operator=(const SessionInput&) = delete;
  bool send(InputMsg m) { return queue->push(std::move(m)); }
  std::shared_ptr<InputQueue> queue;
};

// The receiving end, owned by the session task.
class InputReceiver {
 public:
  explicit InputReceiver(std::shared_ptr<InputQueue> q) : q_(std::move(q)) {}
  InputReceiver(InputReceiver&&) = default;
  ~InputReceiver() {
    if (q_) q_->drop_receiver();
  }
  std::optional<InputMsg> try_pop(bool& ended) { return q_->try_pop(ended); }
  // Stops accepting input now (before the end is announced).
  void close() {
    if (q_) q_->drop_receiver();
  }
  int fd() const { return q_->fd(); }

 private:
  std::shared_ptr<InputQueue> q_;
};

std::pair<std::shared_ptr<SessionInput>, InputReceiver> make_input_channel();

struct ReplayBuffer {
  std::mutex mu;
  std::string bytes;  // oldest first
  // Every byte the session has shown so far: `bytes` ends at this position,
  // and each data event says where it starts, so a pane shown again joins
  // the two without a gap or a byte twice.
  std::uint64_t end = 0;
  // Why the session ended ("user", "device", "network", "failed", "quit"),
  // empty while it runs.
  std::string ended;
};
// Appends, then drops from the head beyond kReplayLimit.
void append_replay_buffer(ReplayBuffer& buf, std::string_view data);

struct TerminalSession {
  std::string connection_id;
  std::shared_ptr<std::atomic<bool>> alive = std::make_shared<std::atomic<bool>>(false);
  std::uint64_t generation = 0;
  std::shared_ptr<ReplayBuffer> replay = std::make_shared<ReplayBuffer>();
};

// Every pane's input sender, generation and session record.
struct TerminalState {
  std::mutex inputs_mutex;
  std::unordered_map<std::string, std::shared_ptr<SessionInput>> inputs;
  std::mutex generations_mutex;
  std::unordered_map<std::string, std::shared_ptr<std::atomic<std::uint64_t>>> pane_generation;
  std::mutex sessions_mutex;
  std::unordered_map<std::string, std::shared_ptr<TerminalSession>> sessions;
  // Sessions of every kind (serial too) that are up right now; the window
  // asks before a close would end them.
  std::atomic<std::size_t> connected{0};
  // Session tasks that have not finished, connecting ones included.
  std::mutex running_mutex;
  std::condition_variable running_cv;
  std::size_t running = 0;
};

// Ends every pane's session, as quitting does, and waits up to `limit` for
// each to let go of its connection or port. True when a session was still
// there to end.
bool end_all_sessions(TerminalState& state, std::chrono::milliseconds limit);

// What every session emits through.
struct PaneEmitter {
  AppHandle app;
  std::string pane_id;
  std::shared_ptr<std::atomic<std::uint64_t>> counter;
  std::uint64_t generation = 0;
  bool current() const { return counter->load() == generation; }
};

void emit_pane_event(const PaneEmitter& em, const char* name, Json payload);
void emit_terminal_timeout(const PaneEmitter& em);
void emit_terminal_error(const PaneEmitter& em, const std::string& message);
void emit_terminal_closed(const PaneEmitter& em, const std::string& reason);
// `offset`: where the bytes start among everything the session has shown.
void emit_terminal_data(const PaneEmitter& em, std::string_view bytes, std::uint64_t offset);

// New generation for the pane; the old session's sender gets Close and is
// dropped. Returns {generation, counter}.
std::pair<std::uint64_t, std::shared_ptr<std::atomic<std::uint64_t>>> take_over_pane(
    TerminalState& state, const std::string& pane_id, std::shared_ptr<SessionInput> sender);

// Pending output of a live session, flushed as "terminal://data".
class OutputBatcher {
 public:
  OutputBatcher(const PaneEmitter& em, std::shared_ptr<ReplayBuffer> replay)
      : em_(em), replay_(std::move(replay)) {}
  void add(std::string_view bytes) {
    pending_.append(bytes);
    if (pending_.size() > kFlushAbove) flush();
  }
  void flush();  // flush_pending_output
  bool empty() const { return pending_.empty(); }

 private:
  const PaneEmitter& em_;
  std::shared_ptr<ReplayBuffer> replay_;  // null for sessions without a record
  std::string pending_;
  std::uint64_t shown_ = 0;
};

// One kind of network session (SSH, telnet) as the skeleton drives it.
class NetworkSession {
 public:
  virtual ~NetworkSession() = default;
  // The connect procedure. Runs on a thread of its own that is abandoned on
  // a deadline or a close; fails with the message to show.
  virtual Result<void> connect(const PaneEmitter& em) = 0;
  // When the session was asked for: the connect's limit counts from here,
  // a wait for a thread included.
  std::chrono::steady_clock::time_point asked = std::chrono::steady_clock::now();
  // Set by connect() once the peer has answered: the limit is the
  // network's, so what the connect does after that (a login, a shell that is
  // slow to start on a loaded server) is bounded by the protocol's own
  // time-out instead.
  std::atomic<bool> answered{false};
  // A descriptor that becomes readable when the peer sends.
  virtual int poll_fd() = 0;
  // Moves available output into `out` without blocking; false once the
  // peer's output has ended. `readable`: poll_fd signalled.
  virtual bool read_output(bool readable, std::string& out) = 0;
  virtual void write_input(const std::string& bytes) = 0;
  virtual void resize(std::uint16_t cols, std::uint16_t rows) = 0;
  // Called every tick; false ends the session (keepalive failure).
  virtual bool tick() { return true; }
  // Who ended the session once its output has ended or a tick failed: the
  // device ("device") or the line to it ("network").
  const char* ended_by = "device";
  // Lets go of the peer (port, socket) before the end is announced, so a
  // new session may take it at once.
  virtual void shutdown() {}
};

// Runs a network session from connect to end: events, alive flag, batching.
// The connect deadline is measured on `clock`.
void run_network_session(std::shared_ptr<NetworkSession> session, InputReceiver rx, PaneEmitter em,
                         std::shared_ptr<std::atomic<bool>> alive, std::shared_ptr<ReplayBuffer> replay,
                         ConnectClock clock);

}  // namespace vx
