#!/usr/bin/env bash
# Builds the UI and the program and opens the window. A build without the
# window (VX_BUILD_SHELL=OFF, or no GTK/WebKit) starts the headless command
# host instead, which speaks JSON lines on standard input/output.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh
if [ -f ui/package.json ] && [ -f scripts/ui.sh ]; then bash scripts/ui.sh; fi
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j "$(nproc)"
if [ -x build/bin/vextorin ]; then
  exec build/bin/vextorin "$@"
fi
echo "No window in this build: starting the headless command host (JSON lines on stdin)." >&2
exec build/bin/vextorin-cmdhost
