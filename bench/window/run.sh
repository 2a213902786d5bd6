#!/usr/bin/env bash
# The window's CPU and memory (WebKitGTK under Xvfb with software rendering,
# a 1280x832 page), inside a network namespace with loopback only, while the
# page: shows the first page, sits idle on Devices > Syslog, listens for
# syslog with nothing arriving, takes 1,000 syslog messages a second from a
# sender on loopback, takes them while the path page shows (and shows the
# newest at once on return), traces 127.0.0.1 on the path page, traces with
# the window hidden, shows a ping holding 5,000 lines that gains one a
# second, (MINUTES > 0) keeps every stream running for MINUTES minutes (syslog
# at 1,000 a second, TFTP transfers, a ping and a trace; the page shown turns
# every minute), with memory at each minute, and shows the first page again
# with every stream stopped, at once and SETTLE minutes later (default 5).
# The window picks its drawing path itself; REST_ENV="VEXTORIN_RENDERING=cpu"
# (or gpu) names one. PHASES="listening,tracing" runs only those phases.
# WARM=60 measures listening, the flood and the trace once more after that
# many seconds of them (the first seconds also compile the page's code).
# KEEP_LOG=FILE keeps the window's log.
# CPU is in % of one core: the web view's processes, the window's own
# process and the X server, apart and together; memory is resident size.
# Needs root.
#   bench/window/run.sh [build dir] [seconds per phase] [minutes]
set -euo pipefail
HERE="$(cd "$(dirname "$0")" && pwd)"
BUILD="$(cd "${1:-$HERE/../../build}" && pwd)"
SECONDS_PER="${2:-15}"
MINUTES="${3:-0}"
SETTLE="${SETTLE:-5}"
WARM="${WARM:-0}"
BIN="$BUILD/bin/vextorin-smoke"
[ -x "$BIN" ] || { echo "build $BIN first (cmake --build $BUILD --target vextorin-smoke)"; exit 1; }
WORK="$(mktemp -d)"
trap 'rm -rf "$WORK"' EXIT
if [ -n "${PHASES:-}" ]; then
  phases="$(python3 -c 'import json,sys; print(", ".join(json.dumps(p.strip()) for p in sys.argv[1].split(",")))' "$PHASES")"
  settle=0; [[ "$PHASES" == *"home settled"* ]] && settle="$SETTLE"
else
  phases='"home", "idle", "listening", "syslog flood", "flood elsewhere", "tracing", "hidden trace", "ping"'
  settle=0
  if [ "$MINUTES" -gt 0 ]; then phases="$phases, \"streams over time\", \"home after\", \"home settled\""; settle="$SETTLE"
  else phases="$phases, \"home after\""; fi
fi
# Three stream phases, each measured once more when warm.
warm_extra=$((WARM > 0 ? 3 * (WARM + SECONDS_PER + 1) : 0))
deadline=$((400 + SECONDS_PER * 14 + warm_extra + MINUTES * 70 + settle * 65))
plan="{\"seconds\": $SECONDS_PER, \"deadline\": $deadline, \"phases\": [$phases], \"warmSeconds\": $WARM, \"longMinutes\": $MINUTES, \"settleMinutes\": $settle, \"syslogPort\": 5140, \"floodPort\": 5141, \"tricklePort\": 5142, \"tftpPort\": 6970, \"tftpDir\": \"$WORK/run/tftp\", \"target\": \"127.0.0.1\"}"
out="$(REST_TIMEOUT=$((deadline + 300)) bash "$HERE/../../tests/shell/rest_run.sh" "$BIN" "$plan" "$WORK/run" --flood 5141 --trickle 5142 --tftp 6970 --fast-ping)"
[ -z "${KEEP_LOG:-}" ] || cp "$WORK/run/log" "$KEEP_LOG"
drawn="$(grep -o 'the page is drawn on .*' "$WORK/run/log" | head -n1 || true)"
[ -z "${KEEP_JSON:-}" ] || printf '%s\n' "$out" >"$KEEP_JSON"
python3 - "$out" "$(uptime)" "${drawn:-drawing path not logged}" <<'PY'
import json, sys
r = json.loads(sys.argv[1])
page = r["page"]
if page.get("problems") or page.get("scriptError"):
    print("the page did not go through the plan:", page)
print(f"window (WebKitGTK, software GL, 1280x832), {sys.argv[3]}; {sys.argv[2].strip()}")
print("CPU in % of one core: web = the web view's processes, window = the window's own process, X = the X server")
print(f"{'phase':<18} {'s':>4} {'web %':>6} {'window %':>8} {'X %':>5} {'total %':>7} {'RSS MB':>7} {'web MB':>7} {'web anon':>8}")
fmt = lambda v: "-" if v is None else f"{v:.1f}"
for f in r["figures"]:
    print(f"{f['name']:<18} {f.get('seconds', '-'):>4} {fmt(f['cpu']):>6} {fmt(f.get('window_cpu')):>8} {fmt(f.get('x_cpu')):>5} "
          f"{fmt(f.get('total_cpu')):>7} {f['rss_mb'] or '-':>7} {f['web_mb'] or '-':>7} {f.get('web_anon_mb') or '-':>8}")
if "framesPerSecond" in page:
    print("frames the page asked for, per second: " + ", ".join(f"{k} {v}" for k, v in page["framesPerSecond"].items()))
if "newestLagMs" in page:
    g = page["newestLagMs"]
    print(f"syslog flood on the Syslog tab: the newest message in view {g['median']} ms after it was sent (median of "
          f"{g['changes']} drawings; 95th percentile {g['p95']} ms, most {g['max']} ms); the newest shown was at most "
          f"{g.get('staleMax')} ms old (95th percentile {g.get('staleP95')} ms) before the next drawing")
if "floodRows" in page:
    print(f"syslog rows drawn in the page during the flood: {page['floodRows']}")
if "returnShownMs" in page:
    print(f"back on Syslog after the flood elsewhere: the newest message shown after {page['returnShownMs']} ms "
          f"(top row {page.get('returnTopBehind')} behind the newest received)")
if "hiddenRoundsHandled" in page:
    print(f"hidden trace: rounds the page handled while hidden {page['hiddenRoundsHandled']}, "
          f"caught up on showing {page['hiddenRoundsCaughtUp']} rounds in {page['hiddenShownMs']} ms")
web = {f["name"]: f["web_mb"] for f in r["figures"]}
for after in ("home after", "home settled"):
    if web.get("home") and web.get(after):
        print(f"web process memory on the first page: {web['home']} MB before the streams, {web[after]} MB {after} "
              f"({web[after] - web['home']:+d} MB)")
mins = [(int(f["name"].split()[1]), f["web_mb"]) for f in r["figures"]
        if f["name"].split()[0] in ("trace", "streams") and f["name"].endswith(" min") and f["web_mb"]]
# The first five minutes fill caches; the growth after them is what lasts.
late = [(m, mb) for m, mb in mins if m > 5] if len(mins) > 7 else mins
if len(late) >= 2:
    n = len(late); mx = sum(m for m, _ in late) / n; my = sum(mb for _, mb in late) / n
    slope = sum((m - mx) * (mb - my) for m, mb in late) / max(1e-9, sum((m - mx) ** 2 for m, _ in late))
    print(f"web process memory over the long run: {mins[0][1]} MB at minute {mins[0][0]}, {mins[-1][1]} MB at "
          f"minute {mins[-1][0]}; growth from minute {late[0][0]} on {slope * 60:+.1f} MB an hour")
PY
