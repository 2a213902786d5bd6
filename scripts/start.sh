#!/usr/bin/env bash
# Builds the program and starts it. Until the window lands, this starts the
# headless command host, which speaks JSON lines on standard input/output.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh
if [ -f ui/package.json ] && [ -f scripts/ui.sh ]; then bash scripts/ui.sh; fi
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j "$(nproc)"
if [ -x build/src/shell/vextorin ]; then
  exec build/src/shell/vextorin "$@"
fi
echo "No window in this build yet: starting the headless command host (JSON lines on stdin)." >&2
exec build/bin/vextorin-cmdhost
