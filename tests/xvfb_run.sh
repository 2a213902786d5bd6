#!/usr/bin/env bash
# Runs a command under a new Xvfb whose display number the server picks
# itself (-displayfd), with its own access cookie. `xvfb-run -a` picks the
# number by looking for lock files before it starts the server, so tests
# started together can pick the same one: the second server fails and that
# test's window meets the first server, which refuses it.
#   xvfb_run.sh "<Xvfb options>" command [args...]
# With XVFB_WM=openbox a window manager runs on it too, so focus comes and
# goes between windows as on a desktop; the command starts once it manages.
#
# A server of its own in every way: -noreset, because a server resets when
# its last client leaves (the manager check below comes and goes before the
# manager connects) and a connect that meets the reset falls back to the
# socket path; and, as root, a socket directory of its own, because that
# path is shared by every run on the machine, so the fallback reached
# another run's server, which refused the cookie.
set -euo pipefail
if [ "$(id -u)" -eq 0 ] && [ -z "${VX_XVFB_OWN_DIR:-}" ]; then
  [ -d /tmp/.X11-unix ] || mkdir -m 1777 /tmp/.X11-unix
  # shellcheck disable=SC2016 # expanded by the inner shell
  exec env VX_XVFB_OWN_DIR=1 unshare -m --propagation private \
    bash -c 'mount -t tmpfs -o mode=1777 vx-x11 /tmp/.X11-unix && exec bash "$0" "$@"' "$0" "$@"
fi
opts="$1"; shift
dir="$(mktemp -d)"  # its own, closed to others: the cookies live here
xpid="" wpid="" cpid=""
cleanup() {
  for p in $cpid $wpid $xpid; do kill "$p" 2>/dev/null || true; wait "$p" 2>/dev/null || true; done
  rm -rf "$dir"
}
trap cleanup EXIT
trap 'exit 143' TERM INT
cookie="$(od -An -N16 -tx1 /dev/urandom | tr -d ' \n')"
# The server takes every cookie in its file whatever display it names; the
# clients' file names the display once it is known.
: >"$dir/server"; : >"$dir/auth"
xauth -q -f "$dir/server" add :0 . "$cookie"
# shellcheck disable=SC2086 # the options are words
Xvfb -displayfd 3 -noreset -auth "$dir/server" $opts 3>"$dir/display" 2>"$dir/xvfb.log" &
xpid=$!
for _ in $(seq 600); do
  grep -q '^[0-9]' "$dir/display" 2>/dev/null && break
  # From the shell's job table, which a reused number cannot fool.
  [[ $'\n'"$(jobs -rp)"$'\n' == *$'\n'"$xpid"$'\n'* ]] || { cat "$dir/xvfb.log" >&2; echo "Xvfb did not start" >&2; exit 1; }
  sleep 0.1
done
n="$(head -n1 "$dir/display" | tr -dc 0-9)"
[ -n "$n" ] || { cat "$dir/xvfb.log" >&2; echo "Xvfb gave no display" >&2; exit 1; }
export DISPLAY=":$n" XAUTHORITY="$dir/auth"
xauth -q -f "$XAUTHORITY" add "$DISPLAY" . "$cookie"
if [ "${XVFB_WM:-}" = openbox ]; then
  # Undecorated, so a window sized to the screen shows whole; the focus goes
  # to new windows and back when they go. The manager binds no keys and no
  # buttons: grabbing clicks to replay them would shift their timing.
  cat >"$dir/rc.xml" <<'RC'
<?xml version="1.0"?>
<openbox_config xmlns="http://openbox.org/3.4/rc">
  <focus><focusNew>yes</focusNew><followMouse>no</followMouse></focus>
  <applications><application class="*"><decor>no</decor></application></applications>
</openbox_config>
RC
  openbox --sm-disable --config-file "$dir/rc.xml" >"$dir/openbox.log" 2>&1 &
  wpid=$!
  for _ in $(seq 300); do
    xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' && break
    [[ $'\n'"$(jobs -rp)"$'\n' == *$'\n'"$wpid"$'\n'* ]] || {
      cat "$dir/openbox.log" "$dir/xvfb.log" >&2
      echo "openbox did not start on $DISPLAY (Xvfb $(kill -0 "$xpid" 2>/dev/null && echo running || echo gone))" >&2
      exit 1
    }
    sleep 0.1
  done
  xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' || { echo "openbox manages nothing" >&2; exit 1; }
fi
# In the background, so a time limit's signal reaches the trap at once.
"$@" <&0 &
cpid=$!
status=0
wait "$cpid" || status=$?
cpid=""
exit $status
