#!/usr/bin/env bash
# Two or more window set-ups side by side: each round runs the same phases
# of bench/window/run.sh once per set-up, the first set-up swapping every
# round, and the medians per phase are printed per set-up (web view, window's
# own process, X server and together, % of one core). A set-up is
# NAME=BUILD_DIR[:ENV=VALUE ...], e.g. auto=build cpu=build:VEXTORIN_RENDERING=cpu.
# Needs root.
#   PHASES="listening,tracing" bench/window/compare.sh [rounds] [seconds] SETUP...
set -euo pipefail
HERE="$(cd "$(dirname "$0")" && pwd)"
ROUNDS="${1:-3}"; SECONDS_PER="${2:-15}"; shift 2
[ $# -ge 2 ] || { echo "usage: PHASES=... $0 rounds seconds NAME=BUILD[:ENV=VALUE ...] NAME=BUILD..."; exit 2; }
export PHASES="${PHASES:-listening,tracing}"
OUT="$(mktemp -d)"
trap 'rm -rf "$OUT"' EXIT
setups=("$@")
for ((r = 0; r < ROUNDS; r++)); do
  n=${#setups[@]}
  for ((i = 0; i < n; i++)); do
    s="${setups[$(((i + r) % n))]}"
    name="${s%%=*}"; rest="${s#*=}"; build="${rest%%:*}"; env=""
    [[ "$rest" == *:* ]] && env="${rest#*:}"
    REST_ENV="$env" KEEP_JSON="$OUT/$name.$r.json" bash "$HERE/run.sh" "$build" "$SECONDS_PER" 0 >"$OUT/$name.$r.txt" 2>&1 ||
      { echo "round $r, $name failed:"; tail -5 "$OUT/$name.$r.txt"; }
  done
done
python3 - "$OUT" "$(uptime)" "${setups[@]}" <<'PY'
import glob, json, statistics, sys
out, load, setups = sys.argv[1], sys.argv[2], [s.split("=", 1)[0] for s in sys.argv[3:]]
print(f"medians over the rounds, % of one core; {load.strip()}")
print(f"{'phase':<18} {'set-up':<10} {'n':>2} {'web':>6} {'window':>7} {'X':>6} {'total':>6} {'web MB':>7}")
rows = {}
extra = {}
for name in setups:
    for path in sorted(glob.glob(f"{out}/{name}.*.json")):
        r = json.load(open(path))
        for f in r["figures"]:
            rows.setdefault((f["name"], name), []).append(f)
        for k in ("returnShownMs", "hiddenShownMs", "floodRows", "newestLagMs", "framesPerSecond"):
            if k in r["page"]:
                extra.setdefault((name, k), []).append(r["page"][k])
med = lambda fs, k: (lambda v: f"{statistics.median(v):.1f}" if v else "-")([f[k] for f in fs if f.get(k) is not None])
for phase in dict.fromkeys(p for p, _ in rows):
    for name in setups:
        fs = rows.get((phase, name), [])
        print(f"{phase:<18} {name:<10} {len(fs):>2} {med(fs, 'cpu'):>6} {med(fs, 'window_cpu'):>7} {med(fs, 'x_cpu'):>6} "
              f"{med(fs, 'total_cpu'):>6} {med(fs, 'web_mb'):>7}")
for (name, k), v in extra.items():
    print(f"{name}: {k} {v}")
PY
