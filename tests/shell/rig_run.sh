#!/usr/bin/env bash
# Runs one real-input scenario (tests/shell/rig_*.py, see rig.py) in a fresh
# network namespace with loopback only, under its own Xvfb of the given size
# with a window manager (openbox), so focus moves as on a desktop; RIG_WM=none
# runs it with none.
#   rig_run.sh <vextorin-smoke> <scenario.py> <artefact dir> <WxH>
set -euo pipefail
BIN="$1"; SCENARIO="$2"; ART="$3"; SCREEN="$4"
for t in Xvfb xauth dbus-run-session xdotool socat openbox xprop; do
  command -v "$t" >/dev/null || { echo "needs $t"; exit 1; }
done
[ "$(id -u)" -eq 0 ] || { echo "needs root for the network namespace"; exit 1; }
rm -rf "$ART"; mkdir -p "$ART"
HERE="$(cd "$(dirname "$0")" && pwd)"
PYTHONPATH="$HERE" XVFB_WM="${RIG_WM:-openbox}" timeout "${RIG_TIMEOUT:-170}" unshare -n bash "$HERE/../xvfb_run.sh" "-screen 0 ${SCREEN}x24 -nolisten tcp" \
  dbus-run-session -- python3 -u "$SCENARIO" "$BIN" "$ART"
