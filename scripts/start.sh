#!/usr/bin/env bash
# Builds what the window needs (the UI, the program, the capture helper),
# registers this build's development desktop entry ("Vextorin (development
# build)") and the "xuqa" link handler for this user, and opens the window.
# Without a display it builds the headless command host instead, says so and
# names it. A build without the window (VX_BUILD_SHELL=OFF, or no GTK/WebKit)
# starts the headless command host, which speaks JSON lines on standard
# input/output.
set -euo pipefail
cd "$(dirname "$0")/.."
ROOT="$PWD"
t0=$(date +%s)
bash scripts/deps.sh
if [ -f ui/package.json ] && [ -f scripts/ui.sh ]; then bash scripts/ui.sh; fi
launcher=()
command -v ccache >/dev/null && launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache)
# A configured tree runs its configure step again by itself when a CMake file
# changed; doing it every time costs a rerun most of its time.
[ -f build/build.ninja ] || cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "${launcher[@]}" >/dev/null
if ! grep -q '^vextorin:' <(cmake --build build --target help); then
  cmake --build build -j "$(nproc)" --target vextorin-cmdhost vextorin-capture
elif ! bash scripts/display_check.sh; then
  # No window can open here: no desktop entry either; the build that works
  # without one is named instead.
  cmake --build build -j "$(nproc)" --target vextorin-cmdhost
  echo "Built in $(( $(date +%s) - t0 )) s. The window needs a display; without one," >&2
  echo "build/bin/vextorin-cmdhost runs every command over JSON lines on stdin/stdout." >&2
  exit 1
else
  cmake --build build -j "$(nproc)" --target vextorin vextorin-capture
  # The development entry points at this build, so links opened by the
  # desktop ("xuqa://...") reach the running window.
  bash scripts/desktop_entry.sh build/bin/vextorin icons/128x128.png
  echo "Built in $(( $(date +%s) - t0 )) s; opening the window."
  exec build/bin/vextorin "$@"
fi
echo "Built in $(( $(date +%s) - t0 )) s." >&2
echo "No window in this build: starting the headless command host (JSON lines on stdin)." >&2
exec build/bin/vextorin-cmdhost
