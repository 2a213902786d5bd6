#!/usr/bin/env bash
# Key to paint in the real window (WebKitGTK under Xvfb, software rendering,
# 1280x832), inside a network namespace with loopback only: see keys.py.
# Once with the drawing path the window picks, once with the named CPU path.
# Needs root.
#   bench/window/keys.sh [build dir]
set -euo pipefail
HERE="$(cd "$(dirname "$0")" && pwd)"
BUILD="$(cd "${1:-$HERE/../../build}" && pwd)"
BIN="$BUILD/bin/vextorin-smoke"
[ -x "$BIN" ] || { echo "build $BIN first (cmake --build $BUILD --target vextorin-smoke)"; exit 1; }
WORK="$(mktemp -d)"
trap 'rm -rf "$WORK"' EXIT
for path in "" cpu; do
  echo "== drawing path: ${path:-as the window picks}; $(uptime | sed 's/.*load/load/')"
  env ${path:+VEXTORIN_RENDERING=$path} \
    bash "$HERE/../../tests/shell/rig_run.sh" "$BIN" "$HERE/keys.py" "$WORK/$path" 1280x832 2>/dev/null |
    grep -v '^all checks held' || true
  grep -o 'the page is drawn on .*' "$WORK/$path/window.log" | head -n1 || true
done
