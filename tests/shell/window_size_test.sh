#!/usr/bin/env bash
# The release window's first size on a screen smaller than the configured
# size: it opens inside the screen, under Xvfb in a namespace with no route out.
#   window_size_test.sh <vextorin>
set -euo pipefail
BIN="$1"
if [ "$(id -u)" -ne 0 ] || ! command -v Xvfb >/dev/null || ! command -v xauth >/dev/null || ! command -v dbus-run-session >/dev/null ||
  ! command -v xwininfo >/dev/null; then
  echo "needs root, Xvfb, xauth, dbus-run-session and xwininfo"; exit 1
fi
WORK="$(mktemp -d)"; trap 'rm -rf "$WORK"' EXIT
cat >"$WORK/inner.sh" <<'INNER'
set -u
BIN="$1"; WORK="$2"
ip link set lo up
export XDG_RUNTIME_DIR="$WORK/rt" HOME="$WORK" XDG_DATA_HOME="$WORK/data" NO_AT_BRIDGE=1 LIBGL_ALWAYS_SOFTWARE=1
mkdir -p -m 700 "$XDG_RUNTIME_DIR"
"$BIN" & pid=$!
line=""
# A loaded machine can take long to bring up the web view's processes; the
# wait is counted in seconds so that it ends, and says so, within the limit.
end=$((SECONDS + 90))
while [ $SECONDS -lt $end ]; do
  line="$(xwininfo -root -tree 2>/dev/null | grep -m1 '"Vextorin": (' || true)"
  [ -n "$line" ] && break; sleep 0.1
done
sleep 1  # the first size settles
line="$(xwininfo -root -tree 2>/dev/null | grep -m1 '"Vextorin": (' || true)"
kill $pid; wait $pid 2>/dev/null
echo "window: ${line:-none}"
INNER
timeout 130 unshare -n bash "$(dirname "$0")/../xvfb_run.sh" "-screen 0 1024x600x24 -nolisten tcp" \
  dbus-run-session -- bash "$WORK/inner.sh" "$BIN" "$WORK" >"$WORK/log" 2>&1 || true
line="$(grep '^window: ' "$WORK/log" || true)"
size="$(grep -oE '[0-9]+x[0-9]+\+' <<<"$line" | head -1 | tr -d + || true)"
[ -n "$size" ] || { cat "$WORK/log"; echo "FAIL: no window"; exit 1; }
w="${size%x*}"; h="${size#*x}"
[ "$w" -le 1024 ] && [ "$h" -le 600 ] || { echo "FAIL: a ${w}x${h} window on a 1024x600 screen"; exit 1; }
echo "window size ok: ${w}x${h} on a 1024x600 screen"
