#!/usr/bin/env bash
# The start command writes a development desktop entry that cannot hide the
# package's, takes the "xuqa" links only where the package is not installed,
# and opens no window (and writes no entry) without a display.
#   start_entry_test.sh <source dir>
set -uo pipefail
src="$1"
# With a display and no session bus, xdg-mime's desktop probe starts one
# that outlives it: run with a display to see that none is left.
if [ -z "${DISPLAY:-}" ] && [ -z "${VX_ENTRY_UNDER_XVFB:-}" ] && command -v Xvfb >/dev/null &&
  command -v xauth >/dev/null; then
  VX_ENTRY_UNDER_XVFB=1 exec bash "$(dirname "$0")/../xvfb_run.sh" "-nolisten tcp" bash "$0" "$@"
fi
t="$(mktemp -d)"
# Every process this test starts carries the mark; none may outlive it.
export VX_ENTRY_TEST_MARK="$t"
left_behind() {
  local p e env=()
  for p in /proc/[0-9]*; do
    { mapfile -d '' env <"$p/environ"; } 2>/dev/null || continue
    for e in "${env[@]}"; do
      [ "$e" = "VX_ENTRY_TEST_MARK=$t" ] && { printf '%s ' "${p#/proc/}"; break; }
    done
  done
}
cleanup() {
  local pids; pids="$(left_behind)"
  [ -z "$pids" ] || kill $pids 2>/dev/null
  rm -rf "$t"
}
trap cleanup EXIT
fail() { echo "FAIL: $*"; exit 1; }
# A session bus address that leads nowhere: nothing is autolaunched.
export DBUS_SESSION_BUS_ADDRESS="unix:path=$t/no-session-bus"
export HOME="$t/home" XDG_DATA_HOME="$t/home/data" XDG_CONFIG_HOME="$t/home/config" XDG_DATA_DIRS="$t/system"
unset XDG_CURRENT_DESKTOP DESKTOP_SESSION
mkdir -p "$HOME" "$t/system/applications" "$t/build/bin"
prog="$t/build/bin/vextorin"; printf '#!/bin/sh\n' >"$prog"; chmod +x "$prog"
apps="$XDG_DATA_HOME/applications"
handler() { xdg-mime query default x-scheme-handler/xuqa 2>/dev/null; }

# What an earlier start command wrote for this build, and a user's own entry.
mkdir -p "$apps"
printf '[Desktop Entry]\nType=Application\nName=Vextorin\nExec=%s %%u\n' "$prog" >"$apps/ai.gorvel.xuqa.desktop"
bash "$src/scripts/desktop_entry.sh" "$prog" "$src/icons/128x128.png" || fail "desktop_entry.sh failed"
dev="$apps/vextorin-dev.desktop"
[ -f "$dev" ] || fail "no vextorin-dev.desktop"
grep -qx 'Name=Vextorin (development build)' "$dev" || fail "the entry's name: $(grep ^Name= "$dev")"
grep -qxF "Exec=$prog %u" "$dev" || fail "the entry's Exec: $(grep ^Exec= "$dev")"
[ ! -e "$apps/ai.gorvel.xuqa.desktop" ] || fail "the old entry under the package's name is still there"
if command -v desktop-file-validate >/dev/null; then
  out="$(desktop-file-validate "$dev" 2>&1)" && [ -z "$out" ] || fail "desktop-file-validate: $out"
fi
[ "$(handler)" = vextorin-dev.desktop ] || fail "xuqa links go to '$(handler)' without the package"

# An entry of the user's own under the package's name stays.
printf '[Desktop Entry]\nType=Application\nName=Mine\nExec=/opt/other/vextorin %%u\n' >"$apps/ai.gorvel.xuqa.desktop"
bash "$src/scripts/desktop_entry.sh" "$prog" "$src/icons/128x128.png" || fail "desktop_entry.sh failed"
grep -q 'Name=Mine' "$apps/ai.gorvel.xuqa.desktop" || fail "a user's own entry was removed"
rm -f "$apps/ai.gorvel.xuqa.desktop" "$XDG_CONFIG_HOME/mimeapps.list"

# With the package installed its entry keeps the links.
cp "$src/src/shell/ai.gorvel.xuqa.desktop" "$t/system/applications/"
command -v update-desktop-database >/dev/null && update-desktop-database "$t/system/applications"
bash "$src/scripts/desktop_entry.sh" "$prog" "$src/icons/128x128.png" 2>/dev/null || fail "desktop_entry.sh failed"
[ "$(handler)" = ai.gorvel.xuqa.desktop ] || fail "xuqa links go to '$(handler)' beside the package"

# The display check: a window opens only where a display answers.
check() { env -u DISPLAY -u WAYLAND_DISPLAY XDG_RUNTIME_DIR="$t/rt" "$@" bash "$src/scripts/display_check.sh" 2>&1; }
mkdir -p "$t/rt"
out="$(check)" && fail "no display was taken for one"
grep -q 'neither DISPLAY nor WAYLAND_DISPLAY is set' <<<"$out" || fail "no reason given: $out"
out="$(check DISPLAY=:64999)" && fail "an X display without a server was taken for one"
grep -q 'no X server listens' <<<"$out" || fail "no reason given: $out"
out="$(check WAYLAND_DISPLAY=wayland-9)" && fail "a Wayland name without a socket was taken for one"
python3 -c 'import socket,sys; socket.socket(socket.AF_UNIX).bind(sys.argv[1])' "$t/rt/wayland-9"
check WAYLAND_DISPLAY=wayland-9 >/dev/null || fail "a Wayland socket was not taken for a display"
pids="$(left_behind)"
[ -z "$pids" ] || fail "left running: $(for p in $pids; do tr '\0' ' ' </proc/$p/cmdline; echo; done)"
echo "start entry ok"
