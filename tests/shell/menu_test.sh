#!/usr/bin/env bash
# The release window's application menu under Xvfb, inside a namespace with no
# route out: its actions are File/Edit/Help's, About opens without ending the
# run, and both Close Window and Quit end the program with status 0.
#   menu_test.sh <vextorin>
set -euo pipefail
BIN="$1"
if [ "$(id -u)" -ne 0 ] || ! command -v Xvfb >/dev/null || ! command -v xauth >/dev/null || ! command -v dbus-run-session >/dev/null; then
  echo "needs root, Xvfb, xauth and dbus-run-session"; exit 1
fi
WORK="$(mktemp -d)"; trap 'rm -rf "$WORK"' EXIT
cat >"$WORK/inner.sh" <<'INNER'
set -u
BIN="$1"; WORK="$2"
ip link set lo up
export XDG_RUNTIME_DIR="$WORK/rt" HOME="$WORK" XDG_DATA_HOME="$WORK/data" NO_AT_BRIDGE=1 LIBGL_ALWAYS_SOFTWARE=1
mkdir -p -m 700 "$XDG_RUNTIME_DIR"
act() { gdbus call --session --dest ai.gorvel.xuqa --object-path /ai/gorvel/xuqa --method "org.gtk.Actions.$1" "${@:2}"; }
for last in close quit; do
  "$BIN" & pid=$!
  list=""
  for _ in $(seq 300); do list="$(act List 2>/dev/null)" && break; sleep 0.1; done
  for a in close quit about undo redo cut copy paste select-all; do
    case "$list" in *"'$a'"*) ;; *) echo "FAIL: no action $a in $list"; kill $pid; exit 1;; esac
  done
  act Activate about [] {} >/dev/null
  act List >/dev/null || { echo "FAIL: gone after About"; exit 1; }
  act Activate "$last" [] {} >/dev/null
  wait $pid; st=$?
  [ $st -eq 0 ] || { echo "FAIL: $last ended with status $st"; exit 1; }
done
echo "menu ok"
INNER
timeout 120 unshare -n bash "$(dirname "$0")/../xvfb_run.sh" "-screen 0 1400x900x24 -nolisten tcp" \
  dbus-run-session -- bash "$WORK/inner.sh" "$BIN" "$WORK" >"$WORK/log" 2>&1 || true
grep -v -e dbus-daemon -e SpiRegistry "$WORK/log" || true
grep -qx "menu ok" "$WORK/log"
