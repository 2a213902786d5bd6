#include "tftp/server.hpp"

#include <fcntl.h>
#include <fmt/format.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <optional>
#include <system_error>
#include <utility>

#include "core/events.hpp"
#include "tftp/transfer.hpp"
#include "util/os_error.hpp"
#include "util/udp.hpp"

namespace vx {

namespace {

namespace fs = std::filesystem;

Json tftp_start(Invocation& inv) {
  AppHandle app = command_arg_app_handle(inv);
  auto state = inv.state_ptr<TftpState>();
  std::string dir = command_arg_string(inv, "dir", Nul::Refused);
  std::uint16_t port = command_arg_u16(inv, "port");
  bool writable = command_arg_bool(inv, "writable");

  // A relative folder would be taken from wherever the program happened to start.
  if (dir.empty() || dir.front() != '/')
    throw CommandError(fmt::format("The folder to serve must be an absolute path: '{}'", dir));
  struct stat st = {};
  if (::stat(dir.c_str(), &st) != 0)
    throw CommandError(fmt::format("Cannot access directory '{}': {}", dir, os_error_text(errno)));
  if (!S_ISDIR(st.st_mode)) throw CommandError(fmt::format("'{}' is not a directory", dir));
  std::error_code ec;
  auto canonical = fs::canonical(dir, ec);
  if (ec)
    throw CommandError(fmt::format("Cannot resolve directory '{}': {}", dir, os_error_text(ec.value())));
  // Refused here, not one transfer at a time once clients are told "file not found".
  if (::faccessat(AT_FDCWD, canonical.c_str(), R_OK | X_OK, AT_EACCESS) != 0)
    throw CommandError(fmt::format("Cannot serve {}: this user has no read permission on the folder", dir));
  if (writable && ::faccessat(AT_FDCWD, canonical.c_str(), W_OK, AT_EACCESS) != 0)
    throw CommandError(
        fmt::format("Cannot serve {} for uploads: this user has no write permission on the folder", dir));
  auto served = ServedDir::open(canonical.string());
  if (!served) throw CommandError(fmt::format("Cannot access directory '{}': {}", dir, served.error().text));

  {
    // Its own port is no "address in use": the user is told it runs there.
    std::lock_guard lk(state->mutex);
    if (state->stop && port != 0 && state->port == port)
      throw CommandError(fmt::format("The TFTP server is already running on port {}", port));
  }
  // Room for about half a second of a fast flood, so that a request is not
  // lost while the listener is not running.
  auto bound = bind_udp_any(port, 1 << 20);
  if (!bound) throw CommandError(bound.error().text);
  std::uint16_t local = local_port(bound->get(), port);
  auto [sender, receiver] = make_stop_signal();
  std::weak_ptr<TftpState> weak_state = state;
  // The listening socket failed for good: the front end learns it, and the
  // state no longer says running.
  auto died = [weak_state, app, channel = std::weak_ptr<StopChannel>(receiver)](const std::string& why) {
    if (auto st = weak_state.lock()) {
      std::lock_guard lk(st->mutex);
      if (st->stop && st->stop->channel == channel.lock()) st->stop.reset();
    }
    (void)emit_string_event(*app, "tftp://stopped", fmt::format("TFTP server stopped: {}", why));
  };
  std::shared_ptr<TftpService> service;
  try {
    service =
        TftpService::start(std::move(*bound), {*served, writable, app, inv.setting<TftpLimits>()}, died);
  } catch (const std::system_error& e) {
    throw CommandError::os(e.code().value());
  }
  // Stopping or replacing the server closes its socket, and ends its
  // transfers, before the stop answers.
  receiver->on_stop([service] { service->stop(); });
  std::optional<StopSender> replaced;
  {
    // What it serves changes with the stop handle, so a status never mixes two servers.
    std::lock_guard lk(state->mutex);
    replaced = std::exchange(state->stop, sender);
    state->dir = canonical.string();
    state->port = local;
    state->writable = writable;
  }
  if (replaced) replaced->send();
  return local;
}

// The server as it runs, or {"running": false}.
Json tftp_status(Invocation& inv) {
  auto& state = inv.state<TftpState>();
  std::lock_guard lk(state.mutex);
  if (!state.stop) return Json{{"running", false}};
  return Json{{"running", true}, {"dir", state.dir}, {"port", state.port}, {"writable", state.writable}};
}

Json tftp_stop(Invocation& inv) {
  auto& state = inv.state<TftpState>();
  return Json{{"stopped", take_stop(state.mutex, state.stop)}};
}

}  // namespace

void register_tftp_commands(Catalogue& c) {
  c.state<TftpState>();
  c.setting<TftpLimits>([] { return TftpLimits{}; });
  c.task("tftp_start", tftp_start)
      .args({arg::text("dir"), arg::u16("port"), arg::boolean("writable")})
      .streams("tftp_stop");
  c.quick("tftp_stop", tftp_stop);
  c.quick("tftp_status", tftp_status);
}

}  // namespace vx
