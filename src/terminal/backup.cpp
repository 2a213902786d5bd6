// run_ssh_backup: one command over SSH, its whole output as the answer.
#include <libssh/callbacks.h>
#include <poll.h>

#include <condition_variable>

#include <fmt/format.h>

#include "core/catalogue.hpp"
#include "core/runtime.hpp"
#include "terminal/hostkeys.hpp"
#include "terminal/session.hpp"
#include "terminal/settings.hpp"
#include "terminal/ssh_client.hpp"
#include "util/command_error.hpp"
#include "util/utf8.hpp"

namespace vx {

namespace {

constexpr auto kBackupDeadline = std::chrono::seconds(15);
// Running configurations are kilobytes; this only stops a runaway peer.
constexpr std::size_t kMaxBackupOutput = 64u << 20;

struct Collected {
  std::string out;
  bool ended = false;
};

struct BackupJob {
  std::mutex mu;
  std::condition_variable cv;
  bool done = false;
  std::atomic<bool> abandoned{false};
  std::string result;
  std::optional<std::string> error;
};

// Runs on a worker of its own so the deadline can answer while the library waits.
void run_backup(VaultConnection conn, std::filesystem::path store, std::string command,
                const std::shared_ptr<BackupJob>& job, const ConnectClock& clock,
                std::chrono::steady_clock::time_point deadline, std::chrono::steady_clock::time_point asked) {
  auto finish = [&](std::optional<std::string> err, std::string out = {}) {
    std::lock_guard lk(job->mu);
    job->error = std::move(err);
    job->result = std::move(out);
    job->done = true;
    job->cv.notify_all();
  };
  SshConn ssh;
  if (auto opened = ssh.open(conn, nullptr, store, kBackupDeadline, asked); !opened)
    return finish(opened.error().text);
  // Whatever the cause, a backup reports the refusal alone.
  if (!ssh_authenticate(ssh.get(), conn, false)) return finish("Authentication failed");
  conn.secret.reset();
  conn.key_passphrase.reset();
  ssh_channel ch = ssh_channel_new(ssh.get());
  if (!ch || ssh_channel_open_session(ch) != SSH_OK) {
    if (ch) ssh_channel_free(ch);
    return finish(fmt::format("Failed to open channel: {}", ssh_get_error(ssh.get())));
  }
  std::unique_ptr<ssh_channel_struct, void (*)(ssh_channel)> guard(ch, [](ssh_channel c) {
    ssh_channel_close(c);
    ssh_channel_free(c);
  });
  Collected got;
  ssh_channel_callbacks_struct cb{};
  ssh_callbacks_init(&cb);
  cb.userdata = &got;
  cb.channel_data_function = [](ssh_session, ssh_channel, void* data, uint32_t len, int, void* u) -> int {
    auto* c = static_cast<Collected*>(u);
    if (c->out.size() < kMaxBackupOutput + 1) c->out.append(static_cast<const char*>(data), len);
    return static_cast<int>(len);
  };
  cb.channel_eof_function = [](ssh_session, ssh_channel, void* u) {
    static_cast<Collected*>(u)->ended = true;
  };
  cb.channel_close_function = [](ssh_session, ssh_channel, void* u) {
    static_cast<Collected*>(u)->ended = true;
  };
  ssh_set_channel_callbacks(ch, &cb);
  if (ssh_channel_request_exec(ch, command.c_str()) != SSH_OK && !ssh_is_connected(ssh.get()))
    return finish(fmt::format("Failed to execute command: {}", ssh_get_error(ssh.get())));
  // A refused exec leaves the channel to close: the answer is then empty.
  while (!got.ended && !job->abandoned && ssh_is_connected(ssh.get()) && !ssh_channel_is_closed(ch)) {
    if (ssh_channel_poll(ch, 0) == SSH_ERROR) break;
    if (got.ended) break;
    if (got.out.size() > kMaxBackupOutput)
      return finish(fmt::format("Command output exceeds {} MiB", kMaxBackupOutput >> 20));
    // Rounded up: a remainder below a millisecond must not end the wait early
    // and let a partial text through as a success.
    auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - clock());
    if (left.count() <= 0) break;
    pollfd p{ssh_get_fd(ssh.get()), POLLIN, 0};
    ::poll(&p, 1, static_cast<int>(std::min<long>(left.count(), 100)));
  }
  if (!got.ended && clock() >= deadline)
    return finish(connect_timed_out_text(kBackupDeadline));  // never a partial text
  finish(std::nullopt, sanitize_utf8(got.out));
}

Json run_ssh_backup(Invocation& inv) {
  AppHandle app = command_arg_app_handle(inv);
  auto& vault = inv.state<VaultState>();
  std::string connection_id = command_arg_string(inv, "connectionId");
  std::string command = command_arg_string(inv, "command", Nul::Refused);
  VaultConnection conn = value_or_throw(load_connection_secret(vault, connection_id));
  std::filesystem::path store = value_or_throw(known_hosts_path(*app));
  auto job = std::make_shared<BackupJob>();
  const ConnectClock clock = inv.setting<TerminalSettings>().clock;
  // Counted from the call, its wait for a thread included.
  const auto asked = inv.asked();
  auto deadline = clock() + kBackupDeadline - (std::chrono::steady_clock::now() - asked);
  // One deadline on one clock for both sides, so the worker never ends just
  // before the waiter.
  Runtime::get().spawn_long(
      [conn = std::move(conn), store = std::move(store), command, job, clock, deadline, asked]() mutable {
        run_backup(std::move(conn), std::move(store), std::move(command), job, clock, deadline, asked);
      });
  std::unique_lock lk(job->mu);
  while (!job->done) {
    if (clock() >= deadline) break;
    job->cv.wait_for(lk, std::chrono::milliseconds(10));
  }
  // Whatever comes once the deadline has passed (the library's own time-out
  // among them) is the deadline's.
  if (clock() >= deadline) {
    job->abandoned = true;
    throw CommandError(connect_timed_out_text(kBackupDeadline));
  }
  if (job->error) throw CommandError(*job->error);
  return std::move(job->result);
}

}  // namespace

void register_terminal_backup_commands(Catalogue& c) {
  c.task("run_ssh_backup", run_ssh_backup).args({arg::text("connectionId"), arg::text("command")});
}

}  // namespace vx
