// Commands the front end needs from the machine: the interface list, file
// saving, clipboard, printing, the location permission (not needed on this
// platform) and the capture-permission fix.
#include "sysio/sysio.hpp"
#include "sysio/interface_json.hpp"

#include <fmt/format.h>

#include <chrono>
#include <filesystem>

#include <unistd.h>

#include "platform/capture_program.hpp"
#include "sysio/interfaces.hpp"
#include "util/atomic_save.hpp"
#include "util/child.hpp"
#include "util/command_error.hpp"
#include "util/elevate.hpp"
#include "util/utf8.hpp"

namespace vx {

namespace {

Json list_interfaces(Invocation&) {
  Json out = Json::array();
  for (const auto& i : build_interface_list(read_system_interfaces())) out.push_back(interface_json(i));
  return out;
}

Json save_file(Invocation& inv, const std::string& filename, std::string_view bytes) {
  AppHandle app = inv.app();
  std::string title =
      save_dialog_title(command_arg_optional_string(inv, "title", Nul::Refused).value_or(""), filename);
  auto path = value_or_throw(app->desktop().save_dialog(title, filename, {}));
  if (!path) return false;
  value_or_throw(save_file_atomically(*path, bytes));
  return true;
}

Json save_text_file(Invocation& inv) {
  (void)command_arg_app_handle(inv);
  std::string filename = command_arg_string(inv, "filename", Nul::Refused);
  std::string contents = command_arg_string(inv, "contents");
  return save_file(inv, filename, contents);
}

Json save_binary_file(Invocation& inv) {
  (void)command_arg_app_handle(inv);
  std::string filename = command_arg_string(inv, "filename", Nul::Refused);
  std::vector<std::uint8_t> data = command_arg_bytes(inv, "data");
  return save_file(inv, filename, std::string_view(reinterpret_cast<const char*>(data.data()), data.size()));
}

Json copy_text(Invocation& inv) {
  AppHandle app = command_arg_app_handle(inv);
  std::string text = command_arg_string(inv, "text");
  value_or_throw(app->desktop().copy_text(text));
  return nullptr;
}

Json print_page(Invocation& inv) {
  const WindowRef& window = inv.call().window;
  if (!window.only_view) throw CommandError("The current web view is not its window's only web view");
  value_or_throw(inv.app()->desktop().print(window));
  return nullptr;
}

// No location service guards Wi-Fi details on this platform.
Json check_permission(Invocation& inv) {
  (void)command_arg_string(inv, "permission");
  return "notRequired";
}

Json request_permission(Invocation& inv) {
  (void)command_arg_app_handle(inv);
  (void)command_arg_string(inv, "permission");
  return "notRequired";
}

Json open_privacy_settings(Invocation&) { return nullptr; }

Json is_npcap_available(Invocation&) { return true; }

Json install_npcap(Invocation&) { throw CommandError("Npcap installation is only supported on Windows."); }

// Run as root through pkexec with the capture program as $1; fixed text,
// nothing from the user goes into it. Only the group vextorin-capture may run
// the program (mode 0750), which then holds cap_net_raw (the neighbour
// capture and the DHCP probe) and cap_net_admin (starting a Wi-Fi scan); each
// run keeps only the one its work needs. The user who asked (PKEXEC_UID)
// joins the group, which takes effect at their next login. The owner change
// comes before setcap, since it drops file capabilities.
// The program and every folder above it must be root's alone (a source build
// or a per-user copy is not): otherwise its user could put any file there
// between the checks and the grant. The path must have no links, so that what
// was checked is what is named; the grant then acts on the folder and the
// file opened once: chown and chmod through the file's descriptor, setcap
// (which takes no descriptor's link) on its name in the opened folder.
constexpr int kNotRootsAlone = 77;
constexpr const char* kGrantCapture = R"sh(set -e
PATH=/usr/sbin:/usr/bin:/sbin:/bin
helper="$1"
refuse() { echo "$1" >&2; exit 77; }
# uid gid mode(hex): owned by root, writable by no one but root.
roots_alone() {
  [ "$1" = 0 ] || return 1
  [ $((0x$3 & 2)) -eq 0 ] || return 1
  [ $((0x$3 & 16)) -eq 0 ] || [ "$2" = 0 ]
}
# An ACL can let a user write whatever the mode bits say (they show only its
# mask): ls marks any ACL with a "+" after the mode, and any is refused.
no_acl() {
  m="$(ls -ldL -- "$1")" || return 1
  case "$m" in ??????????+*) return 1 ;; esac
}
case "$helper" in /*/vextorin-capture) ;; *) refuse "$helper is not the capture program" ;; esac
[ "$(realpath -e -- "$helper" 2>/dev/null)" = "$helper" ] || refuse "$helper is not a path without links"
d="$helper"
while [ -n "$d" ]; do
  d="${d%/*}"
  # shellcheck disable=SC2046
  roots_alone $(stat -c '%u %g %f' -- "${d:-/}") || refuse "${d:-/} is not root's alone"
  no_acl "${d:-/}" || refuse "${d:-/} has an ACL"
done
folder="${helper%/*}"
exec 4< "$folder"
[ "$(stat -L -c '%d:%i' /proc/self/fd/4)" = "$(stat -c '%d:%i' -- "$folder")" ] || refuse "$folder changed while it was checked"
cd /proc/self/fd/4
exec 3< ./vextorin-capture
f=/proc/self/fd/3
set -- $(stat -L -c '%u %g %f %d:%i' "$f")
[ $((0x$3 & 0xF000)) -eq $((0x8000)) ] || refuse "$helper is not a regular file"
roots_alone "$1" "$2" "$3" || refuse "$helper is not root's alone"
no_acl "$f" || refuse "$helper has an ACL"
id="$4"
user="$(id -nu "${PKEXEC_UID:?}")"
if ! getent group vextorin-capture >/dev/null; then
  if command -v addgroup >/dev/null; then addgroup --quiet --system vextorin-capture
  else groupadd --system vextorin-capture; fi
fi
chown root:vextorin-capture "$f"
chmod 0750 "$f"
[ "$(stat -c '%d:%i' ./vextorin-capture)" = "$id" ] || refuse "$helper changed while it was checked"
setcap cap_net_raw,cap_net_admin+ep ./vextorin-capture
usermod -aG vextorin-capture "$user"
)sh";

// Grants capture to the capture program only, never to the window's own
// process, and lets this user run it; the user approves through pkexec.
Json fix_bpf_permissions(Invocation& inv) {
  std::string capture = capture_program_path();
  if (capture.empty()) throw CommandError("The capture program vextorin-capture is not installed");
  auto elevation = inv.setting<Elevation>();
  if (::access(elevation.pkexec.c_str(), X_OK) != 0) throw CommandError(kPkexecMissing);
  std::string sh = elevation.root_program("sh");
  if (sh.empty()) throw CommandError("sh is not installed on this system.");
  std::vector<std::string> argv{elevation.pkexec, sh, "-c", kGrantCapture, "vextorin-capture", capture};
  // As long as the user takes at the prompt.
  auto res = run_capture(argv, std::chrono::hours(24));
  if (res.spawn_error == ENOENT) throw CommandError(kPkexecMissing);
  if (res.spawn_error)
    throw CommandError(fmt::format("Could not start pkexec: {}", os_error_text(res.spawn_error)));
  if (res.exit_code() == kNotRootsAlone)
    throw CommandError(
        fmt::format("Packet capture needs the installed package: {} or a folder above it may be changed by "
                    "users other than root",
                    capture));
  if (!res.success()) throw CommandError("Elevation cancelled or failed: " + sanitize_utf8(res.err));
  return nullptr;
}

}  // namespace

void register_sysio_commands(Catalogue& c) {
  c.quick("list_interfaces", list_interfaces);
  c.quick("copy_text", copy_text).args({arg::text("text")});
  c.quick("print_page", print_page);
  c.task("save_text_file", save_text_file)
      .args({arg::text("filename"), arg::text("contents"), arg::opt(arg::text("title"))});
  c.task("save_binary_file", save_binary_file)
      .args({arg::text("filename"), arg::bytes("data"), arg::opt(arg::text("title"))});
  c.quick("check_permission", check_permission).args({arg::text("permission")});
  c.quick("request_permission", request_permission).args({arg::text("permission")});
  c.quick("open_privacy_settings", open_privacy_settings);
  c.quick("is_npcap_available", is_npcap_available);
  c.task("install_npcap", install_npcap);
  c.task("fix_bpf_permissions", fix_bpf_permissions);
}

}  // namespace vx
