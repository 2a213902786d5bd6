#!/usr/bin/env bash
# Launch-to-first-answered-command time and the window's memory (PSS of the
# whole process tree: the window process and its web and network processes)
# under Xvfb, inside a network namespace with no route out, beside a minimal
# WebKitGTK 4.1 window loading the same UI (ui/dist), the two interleaved in
# one run. Needs root.
#   bench/shell/launch_bench.sh [build dir] [runs]
set -euo pipefail
HERE="$(cd "$(dirname "$0")" && pwd)"
BUILD="$(cd "${1:-$HERE/../../build}" && pwd)"
RUNS="${2:-5}"
BIN="$BUILD/bin/vextorin-smoke"
[ -x "$BIN" ] || { echo "build $BIN first (cmake --build $BUILD --target vextorin-smoke)"; exit 1; }
DIST="$HERE/../../ui/dist"
[ -f "$DIST/index.html" ] || { echo "build the UI first (bash scripts/ui.sh)"; exit 1; }
WORK="$(mktemp -d)"
trap 'rm -rf "$WORK"' EXIT
MIN="$WORK/minimal_window"
gcc -O2 -o "$MIN" "$HERE/minimal_window.c" $(pkg-config --cflags --libs webkit2gtk-4.1 gtk+-3.0)

cat >"$WORK/inner.sh" <<'INNER'
set -euo pipefail
BIN="$1"; SCRIPT="$2"; WORK="$3"; RUNS="$4"; MIN="$5"; DIST="$6"
ip link set lo up
export XDG_RUNTIME_DIR="$WORK/rt" HOME="$WORK" XDG_DATA_HOME="$WORK/data" NO_AT_BRIDGE=1 LIBGL_ALWAYS_SOFTWARE=1
mkdir -p "$XDG_RUNTIME_DIR"; chmod 700 "$XDG_RUNTIME_DIR"
tree_pss_kib() {  # pid: sum of Pss over the pid and all its descendants
  local total=0 p kids
  local queue=("$1")
  while [ ${#queue[@]} -gt 0 ]; do
    p="${queue[0]}"; queue=("${queue[@]:1}")
    if [ -r "/proc/$p/smaps_rollup" ]; then
      total=$((total + $(awk '/^Pss:/ {print $2; exit}' "/proc/$p/smaps_rollup" 2>/dev/null || echo 0)))
    fi
    kids="$(cat /proc/"$p"/task/*/children 2>/dev/null || true)"
    for k in $kids; do queue+=("$k"); done
  done
  echo "$total"
}
printf "%-4s %-10s %26s %18s\n" run window "launch->first answer (ms)" "tree PSS (MiB)"
row() { printf "%-4s %-10s %26s %18s\n" "$1" "$2" "$3" "$(awk -v k="$4" 'BEGIN {printf "%.1f", k/1024}')"; }
for i in $(seq "$RUNS"); do
  out="$WORK/run$i"; mkdir -p "$out"
  start_ms=$(( $(date +%s%N) / 1000000 ))
  VEXTORIN_SMOKE_SCRIPT="$SCRIPT" VEXTORIN_SMOKE_OUT="$out" "$BIN" >"$out/log" 2>&1 &
  pid=$!
  for _ in $(seq 600); do [ -e "$out/loaded" ] && break; sleep 0.05; done
  sleep 1.5
  pss=$(tree_pss_kib "$pid")
  wait "$pid" || true
  answered=$(python3 -c 'import json,sys; print(json.load(open(sys.argv[1]))["answeredAt"])' "$out/result.json" 2>/dev/null || echo "")
  if [ -n "$answered" ]; then ms=$((answered - start_ms)); else ms="n/a"; fi
  row "$i" vextorin "$ms" "$pss"

  mout="$WORK/min$i"; mkdir -p "$mout"
  start_ms=$(( $(date +%s%N) / 1000000 ))
  "$MIN" "$DIST" "$mout" >"$mout/log" 2>&1 &
  pid=$!
  for _ in $(seq 600); do [ -e "$mout/answered" ] && break; sleep 0.05; done
  sleep 1
  pss=$(tree_pss_kib "$pid")
  wait "$pid" || true
  if [ -s "$mout/answered" ]; then ms=$(( $(cat "$mout/answered") - start_ms )); else ms="n/a"; fi
  row "$i" minimal "$ms" "$pss"
done
INNER
unshare -n xvfb-run -a -s "-screen 0 1400x900x24 -nolisten tcp" \
  dbus-run-session -- bash "$WORK/inner.sh" "$BIN" "$HERE/first_answer.js" "$WORK" "$RUNS" "$MIN" "$(cd "$DIST" && pwd)" 2> >(grep -v -e dbus-daemon -e SpiRegistry >&2)
