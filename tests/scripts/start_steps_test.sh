#!/usr/bin/env bash
# The start command's steps against stand-in tools (nothing is built): without
# a display it builds the command host and exits 0; a failing UI build gets a
# line of its own; a shallow clone is told to fetch its history, root in
# another user's too; root in another user's checkout installs the packages
# and builds nothing; a build folder of another owner is named with the
# command that mends it.
#   start_steps_test.sh <source dir>
set -uo pipefail
src="$1"
t="$(mktemp -d)"; trap 'rm -rf "$t"' EXIT
chmod 755 "$t"
fail() { echo "FAIL: $*"; exit 1; }
stub() { printf '#!/bin/sh\n%s\n' "$2" >"$1"; chmod +x "$1"; }
export GIT_CONFIG_GLOBAL=/dev/null GIT_CONFIG_NOSYSTEM=1
o="$t/origin"; mkdir -p "$o/scripts" "$o/ui" "$t/bin"
cp "$src/scripts/start.sh" "$o/scripts/"
stub "$o/scripts/deps.sh" 'echo deps >>"$VX_RAN"'
stub "$o/scripts/ui.sh" 'echo ui >>"$VX_RAN"; exit "${VX_UI_RC:-0}"'
stub "$o/scripts/display_check.sh" 'echo "No display: neither DISPLAY nor WAYLAND_DISPLAY is set." >&2; exit 1'
echo '{}' >"$o/ui/package.json"
# Its target list is long, as the real one is, and like cmake under ninja it
# complains when its reader goes before the end.
stub "$t/bin/cmake" 'echo "cmake $*" >>"$VX_RAN"
case "$*" in
  *"--target help"*) trap "" PIPE; echo "vextorin: phony"
    yes "vx_target: phony" 2>/dev/null | head -n 20000 2>/dev/null ||
      { echo "CMake Error: Generator: execution of make failed." >&2; exit 1; } ;;
  "-S "*) mkdir -p build && : >build/build.ninja ;;
esac'
git -C "$o" init -q -b main && git -C "$o" add -A &&
  git -C "$o" -c user.name=T -c user.email=t@test commit -q -m one &&
  git -C "$o" -c user.name=T -c user.email=t@test commit -q --allow-empty -m two || fail "no origin"
export PATH="$t/bin:$PATH" VX_RAN="$t/ran"
start() {  # checkout, then a command prefix (a user to run as)
  local tree="$1"; shift
  : >"$VX_RAN"; chmod 666 "$VX_RAN"
  "$@" bash "$tree/scripts/start.sh" >"$t/out" 2>&1
}

git clone -q "file://$o" "$t/full"
start "$t/full"; rc=$?
[ $rc -eq 0 ] || fail "no display: exit $rc: $(cat "$t/out")"
grep -q 'cmake --build build .*--target vextorin-cmdhost' "$t/ran" || fail "the command host was not built: $(cat "$t/ran")"
grep -q 'vextorin-cmdhost --help' "$t/out" || fail "the command host's help is not named: $(cat "$t/out")"
grep -i 'error' "$t/out" && fail "a successful start printed an error"

VX_UI_RC=1 start "$t/full" && fail "a failing UI build gave exit 0"
grep -q "^start.sh: stopped: the UI's install or build failed" "$t/out" || fail "no line for the UI: $(cat "$t/out")"
grep -q '^cmake' "$t/ran" && fail "built after the UI failed"

git clone -q --depth 1 "file://$o" "$t/shallow"
start "$t/shallow" && fail "a shallow clone built"
grep -q 'git fetch --unshallow' "$t/out" || fail "no hint for the shallow clone: $(cat "$t/out")"
[ -s "$t/ran" ] && fail "a shallow clone ran steps: $(cat "$t/ran")"

if [ "$(id -u)" -eq 0 ] && command -v setpriv >/dev/null; then
  user="$(id -un 65534)"
  as_user=(setpriv --reuid 65534 --regid 65534 --clear-groups env HOME="$t")
  # Root asks git as the owner would: the shallow clone is refused all the same.
  chown -R 65534:65534 "$t/shallow"
  start "$t/shallow" && fail "root built $user's shallow clone"
  grep -q 'git fetch --unshallow' "$t/out" || fail "no hint for $user's shallow clone: $(cat "$t/out")"
  [ -s "$t/ran" ] && fail "root in $user's shallow clone ran steps: $(cat "$t/ran")"

  rm -rf "$t/full/build" && chown -R 65534:65534 "$t/full"
  start "$t/full" && fail "root built in $user's checkout"
  [ "$(cat "$t/ran")" = deps ] || fail "root in $user's checkout ran more than the packages: $(cat "$t/ran")"
  grep -q "Run it again as $user: bash scripts/start.sh" "$t/out" || fail "no hint to run as $user: $(cat "$t/out")"
  [ -e "$t/full/build" ] && fail "root wrote build/"

  # A build folder root left behind.
  mkdir -p "$t/full/build"; : >"$t/full/build/.ninja_log"
  start "$t/full" "${as_user[@]}" && fail "built over a folder of root's"
  grep -q "build.* belongs to root, not to $user" "$t/out" || fail "the owner is not named: $(cat "$t/out")"
  grep -q "sudo chown -R $user: build" "$t/out" || fail "no mending command: $(cat "$t/out")"
  chown -R 65534:65534 "$t/full/build"
  start "$t/full" "${as_user[@]}" || fail "as $user in its own checkout: $(cat "$t/out")"
else
  echo "skipped the root cases: they need root"
fi
echo "start steps ok"
