#!/usr/bin/env bash
# Builds what the window needs (the UI, the program, the capture helper),
# registers this build's development desktop entry ("Vextorin (development
# build)") and the "xuqa" link handler for this user, and opens the window.
# Without a display it builds the headless command host instead, says so,
# names it and exits 0. A build without the window (VX_BUILD_SHELL=OFF, or no
# GTK/WebKit) starts the headless command host, which speaks JSON lines on
# standard input/output.
set -euo pipefail
cd "$(dirname "$0")/.."
ROOT="$PWD"
t0=$(date +%s)
say() { echo "start.sh: $*" >&2; }

# A shallow clone cannot tell how far it is from its release: no build from
# it. Git is asked with this checkout named safe, so that root in a user's
# clone gets the user's answer; a checkout git cannot read stops here.
if [ -e .git ] && command -v git >/dev/null; then
  if ! shallow="$(git -c safe.directory="$(pwd -P)" rev-parse --is-shallow-repository 2>&1)"; then
    say "git cannot read this checkout, so this build cannot tell its version: $shallow"
    exit 1
  fi
  if [ "$shallow" = true ]; then
    say "this checkout is a shallow clone (git clone --depth), which cannot tell how far this build is from its release."
    say "Fetch the whole history first: git fetch --unshallow"
    exit 1
  fi
fi

bash scripts/deps.sh

# Root in another user's checkout installs the packages and builds nothing:
# what it built would belong to root, and that user's next build could not
# write it.
owner="$(stat -c %U .)"
if [ "$(id -u)" -eq 0 ] && [ "$(stat -c %u .)" -ne 0 ]; then
  say "the packages are installed. This checkout belongs to $owner: nothing is built as root here,"
  say "so that $owner can build it. Run it again as $owner: bash scripts/start.sh"
  exit 1
fi
# A build folder this user cannot write (left by a run as root, say).
me="$(id -un 2>/dev/null || id -u)"
for d in build ui/node_modules ui/dist ui/.build; do
  [ -e "$d" ] || continue
  f="$(find "$d" ! -uid "$(id -u)" -print -quit 2>/dev/null)"
  [ -n "$f" ] || continue
  say "$f belongs to $(stat -c %U "$f"), not to $me, so this build cannot write it."
  say "Mend it with: sudo chown -R $me: build ui/node_modules ui/dist ui/.build"
  exit 1
done

if [ -f ui/package.json ] && [ -f scripts/ui.sh ]; then
  bash scripts/ui.sh || { say "stopped: the UI's install or build failed (scripts/ui.sh, above)."; exit 1; }
fi
launcher=()
command -v ccache >/dev/null && launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache)
# A configured tree runs its configure step again by itself when a CMake file
# changed; doing it every time costs a rerun most of its time.
[ -f build/build.ninja ] || cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "${launcher[@]}" >/dev/null
# The whole list is read before it is searched: a reader that stops at the
# first match would make the build tool complain of a closed pipe.
targets="$(cmake --build build --target help)"
if ! grep -q '^vextorin:' <<<"$targets"; then
  cmake --build build -j "$(nproc)" --target vextorin-cmdhost vextorin-capture
elif ! bash scripts/display_check.sh; then
  # No window can open here: no desktop entry either; the build that works
  # without one is named instead. Everything asked for was built: success.
  cmake --build build -j "$(nproc)" --target vextorin-cmdhost
  echo "Built in $(( $(date +%s) - t0 )) s. The window needs a display, and there is none here;" >&2
  echo "build/bin/vextorin-cmdhost runs every command over JSON lines on stdin/stdout" >&2
  echo "(build/bin/vextorin-cmdhost --help shows the line format, two examples to paste and where the commands are listed)." >&2
  exit 0
else
  cmake --build build -j "$(nproc)" --target vextorin vextorin-capture
  # The development entry points at this build, so links opened by the
  # desktop ("xuqa://...") reach the running window.
  bash scripts/desktop_entry.sh build/bin/vextorin icons/128x128.png
  echo "Built in $(( $(date +%s) - t0 )) s; opening the window."
  exec build/bin/vextorin "$@"
fi
echo "Built in $(( $(date +%s) - t0 )) s." >&2
echo "No window in this build: starting the headless command host (JSON lines on stdin;" \
  "build/bin/vextorin-cmdhost --help explains them)." >&2
exec build/bin/vextorin-cmdhost
