// Serial panes: the serial kind of session and terminal_connect_serial.
#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <termios.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <deque>
#include <future>

#include <fmt/format.h>

#include "core/catalogue.hpp"
#include "core/runtime.hpp"
#include "serial/port.hpp"
#include "serial/settings.hpp"
#include "terminal/session.hpp"
#include "util/os_error.hpp"

namespace vx {

namespace {

constexpr std::size_t kReadSize = 4096;

// The port with a reader (device to pane) and a writer (pane to device, so a
// slow line never holds up the session), both on the runtime's long pool.
class SerialSession : public NetworkSession {
 public:
  SerialSession(std::string path, std::uint32_t baud) : path_(std::move(path)), baud_(baud) {}
  ~SerialSession() override { shutdown(); }

  // Stops the reader and the writer (both wait on the stop descriptor too),
  // then closes the port.
  void shutdown() override {
    {
      std::lock_guard lk(wmu_);
      stop_ = true;
    }
    wcv_.notify_all();
    if (stop_fd_ >= 0) {
      std::uint64_t one = 1;
      [[maybe_unused]] auto n = ::write(stop_fd_, &one, sizeof one);
    }
    if (reader_.valid()) reader_.wait();
    if (writer_.valid()) writer_.wait();
    release_serial_port(fd_);
    for (int* fd : {&fd_, &read_fd_, &efd_, &stop_fd_}) {
      if (*fd >= 0) ::close(*fd);
      *fd = -1;
    }
  }

  Result<void> connect(const PaneEmitter&) override {
    auto port = open_serial_port(path_, baud_);
    if (!port) return Error{fmt::format("Could not open {} at {} baud: {}", path_, baud_, port.error().text)};
    fd_ = port->release();
    read_fd_ = ::fcntl(fd_, F_DUPFD_CLOEXEC, 0);
    efd_ = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    stop_fd_ = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (read_fd_ < 0 || efd_ < 0 || stop_fd_ < 0)
      return Error{fmt::format("Could not initialise serial reader for {}: {}", path_, os_error_text(errno))};
    reader_ = spawn_long_future([this] { read_loop(); });
    writer_ = spawn_long_future([this] { write_loop(); });
    return {};
  }

  int poll_fd() override { return efd_; }

  bool read_output(bool, std::string& out) override {
    std::uint64_t drain;
    [[maybe_unused]] auto n = ::read(efd_, &drain, sizeof drain);
    std::lock_guard lk(rmu_);
    out += chunks_;
    chunks_.clear();
    return !reader_done_;
  }

  void write_input(const std::string& bytes) override {
    std::lock_guard lk(wmu_);
    outgoing_.push_back(bytes);
    wcv_.notify_all();
  }

  void resize(std::uint16_t, std::uint16_t) override {}  // nothing on the line

 private:
  void read_loop() {
    char buf[kReadSize];
    while (!stop_) {
      pollfd p[2] = {{read_fd_, POLLIN, 0}, {stop_fd_, POLLIN, 0}};
      int r = ::poll(p, 2, -1);
      if (r < 0 && errno == EINTR) continue;
      if (r < 0 || p[1].revents) break;
      if (p[0].revents & (POLLERR | POLLNVAL)) break;
      ssize_t n = ::read(read_fd_, buf, sizeof buf);
      if (n < 0 && (errno == EAGAIN || errno == EINTR)) continue;
      if (n < 0 || (n == 0 && (p[0].revents & POLLHUP))) break;  // device gone
      if (n == 0) continue;
      {
        std::lock_guard lk(rmu_);
        chunks_.append(buf, static_cast<std::size_t>(n));
      }
      signal();
    }
    {
      std::lock_guard lk(rmu_);
      reader_done_ = true;
    }
    signal();
  }

  // Writes every byte, however slowly the line takes them; failures are
  // ignored like the terminal ignores them elsewhere.
  void write_loop() {
    for (;;) {
      std::string data;
      {
        std::unique_lock lk(wmu_);
        wcv_.wait(lk, [&] { return stop_ || !outgoing_.empty(); });
        if (outgoing_.empty()) return;
        data = std::move(outgoing_.front());
        outgoing_.pop_front();
      }
      std::size_t off = 0;
      while (off < data.size() && !stop_) {
        ssize_t w = ::write(fd_, data.data() + off, data.size() - off);
        if (w > 0) {
          off += static_cast<std::size_t>(w);
          continue;
        }
        if (w < 0 && (errno == EAGAIN || errno == EINTR)) {
          pollfd p[2] = {{fd_, POLLOUT, 0}, {stop_fd_, POLLIN, 0}};
          ::poll(p, 2, -1);
          continue;
        }
        break;
      }
      if (!stop_) ::tcdrain(fd_);
    }
  }

  void signal() {
    std::uint64_t one = 1;
    [[maybe_unused]] auto n = ::write(efd_, &one, sizeof one);
  }

  std::string path_;
  std::uint32_t baud_;
  int fd_ = -1, read_fd_ = -1, efd_ = -1, stop_fd_ = -1;
  std::atomic<bool> stop_{false};
  std::future<void> reader_, writer_;
  std::mutex rmu_;
  std::string chunks_;
  bool reader_done_ = false;
  std::mutex wmu_;
  std::condition_variable wcv_;
  std::deque<std::string> outgoing_;
};

Json terminal_connect_serial(Invocation& inv) {
  AppHandle app = command_arg_app_handle(inv);
  auto& term = inv.state<TerminalState>();
  std::string pane_id = command_arg_string(inv, "paneId");
  std::string path = command_arg_string(inv, "path", Nul::Refused);
  std::uint32_t baud = command_arg_u32(inv, "baud");
  auto [sender, receiver] = make_input_channel();
  auto [generation, counter] = take_over_pane(term, pane_id, sender);
  sender.reset();
  // The record (named by the device path) lets a pane shown again take up
  // the running session and its kept output instead of opening the port twice.
  auto record = std::make_shared<TerminalSession>();
  record->connection_id = path;
  record->generation = generation;
  {
    std::lock_guard lk(term.sessions_mutex);
    term.sessions[pane_id] = record;
  }
  auto session = std::make_shared<SerialSession>(path, baud);
  PaneEmitter em{app, pane_id, counter, generation};
  auto rx = std::make_shared<InputReceiver>(std::move(receiver));
  Runtime::get().spawn_long([session, rx, em, alive = record->alive, replay = record->replay,
                             clock = inv.setting<SerialSettings>().clock]() mutable {
    run_network_session(std::move(session), std::move(*rx), std::move(em), alive, replay, std::move(clock));
  });
  return Json{{"session", generation}};
}

}  // namespace

void register_serial_session_commands(Catalogue& c) {
  c.setting<SerialSettings>([] { return SerialSettings{}; });
  c.quick("terminal_connect_serial", terminal_connect_serial)
      .args({arg::text("paneId"), arg::text("path"), arg::u32("baud")})
      .streams("terminal_end_all");
}

}  // namespace vx
