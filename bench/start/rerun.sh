#!/usr/bin/env bash
# Wall time of the start command run again with nothing changed: the package
# check, the UI step, the configure step and the build of the program. It runs
# scripts/start.sh without a display, so it ends after the build (with the
# command host instead of the window) rather than opening a window. The first
# run builds whatever is missing and is not counted. Prints each rerun's time,
# the minimum and median, and whether the UI or a program was rewritten.
#   bench/start/rerun.sh [runs]
# Needs what the start command needs (root or sudo for the package check).
set -euo pipefail
cd "$(dirname "$0")/../.."
runs="${1:-5}"

start() { env -u DISPLAY -u WAYLAND_DISPLAY bash scripts/start.sh </dev/null >"$log" 2>&1 || true; }
stamp() { stat -c '%Y.%y' ui/dist/index.html build/bin/vextorin-cmdhost 2>/dev/null | md5sum; }
log="$(mktemp)"
trap 'rm -f "$log"' EXIT

echo "first run (builds what is missing, not counted)"
start
grep -q 'Built in' "$log" || { tail -20 "$log"; echo "the start command failed"; exit 1; }
before="$(stamp)"

times=()
for i in $(seq "$runs"); do
  t0=$(date +%s.%N)
  start
  t1=$(date +%s.%N)
  grep -q 'Built in' "$log" || { tail -20 "$log"; echo "the start command failed"; exit 1; }
  times+=("$(echo "$t1 - $t0" | bc)")
  printf 'rerun %d: %.2f s\n' "$i" "${times[-1]}"
done
sorted=$(printf '%s\n' "${times[@]}" | sort -n)
printf 'start command rerun, nothing changed: min %.2f s, median %.2f s (%d runs)\n' \
  "$(head -1 <<<"$sorted")" "$(sed -n "$(((runs + 1) / 2))p" <<<"$sorted")" "$runs"
if [ "$(stamp)" = "$before" ]; then
  echo "ui/dist and the programs were left as they were"
else
  echo "ui/dist or a program was rewritten by a rerun"
fi
echo "what a rerun printed:"
sed 's/^/  /' "$log"
