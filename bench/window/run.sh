#!/usr/bin/env bash
# The web view's CPU and memory in the real window (WebKitGTK under Xvfb with
# software rendering, a 1280x832 page), inside a network namespace with
# loopback only, while the page: shows the first page, sits idle on Devices >
# Syslog, listens for syslog with nothing arriving, takes 1,000 syslog
# messages a second from a sender on loopback, traces 127.0.0.1 on the path
# page, traces with the window hidden, shows a ping holding 5,000 lines that
# gains one a second, (MINUTES > 0) keeps a trace, a ping and a syslog
# receiver taking 10 messages a second running for MINUTES minutes, with
# memory at each minute, and shows the first page again with every stream
# stopped. The window picks its drawing path itself; REST_ENV=
# "VEXTORIN_RENDERING=gpu" measures the composited GPU path on the same
# software renderer.
# CPU is in % of one core over the web view's processes (the window's own
# process left out); memory is their resident size. Needs root.
#   bench/window/run.sh [build dir] [seconds per phase] [minutes]
set -euo pipefail
HERE="$(cd "$(dirname "$0")" && pwd)"
BUILD="$(cd "${1:-$HERE/../../build}" && pwd)"
SECONDS_PER="${2:-15}"
MINUTES="${3:-0}"
BIN="$BUILD/bin/vextorin-smoke"
[ -x "$BIN" ] || { echo "build $BIN first (cmake --build $BUILD --target vextorin-smoke)"; exit 1; }
WORK="$(mktemp -d)"
trap 'rm -rf "$WORK"' EXIT
phases='"home", "idle", "listening", "syslog flood", "tracing", "hidden trace", "ping"'
[ "$MINUTES" -gt 0 ] && phases="$phases, \"trace over time\""
phases="$phases, \"home after\""
plan="{\"seconds\": $SECONDS_PER, \"deadline\": $((400 + SECONDS_PER * 12 + MINUTES * 70)), \"phases\": [$phases], \"longMinutes\": $MINUTES, \"syslogPort\": 5140, \"floodPort\": 5141, \"tricklePort\": 5142, \"target\": \"127.0.0.1\"}"
out="$(REST_TIMEOUT=$((700 + SECONDS_PER * 12 + MINUTES * 70)) bash "$HERE/../../tests/shell/rest_run.sh" "$BIN" "$plan" "$WORK/run" --flood 5141 --trickle 5142 --fast-ping)"
drawn="$(grep -o 'the page is drawn on .*' "$WORK/run/log" | head -n1 || true)"
python3 - "$out" "$(uptime)" "${drawn:-drawing path not logged}" <<'PY'
import json, sys
r = json.loads(sys.argv[1])
page = r["page"]
if page.get("problems") or page.get("scriptError"):
    print("the page did not go through the plan:", page)
print(f"web view (WebKitGTK, software GL, 1280x832), {sys.argv[3]}; {sys.argv[2].strip()}")
print(f"{'phase':<18} {'s':>4} {'CPU % core':>10} {'RSS MB':>7} {'web MB':>7}")
for f in r["figures"]:
    cpu = "-" if f["cpu"] is None else f"{f['cpu']:.1f}"
    print(f"{f['name']:<18} {f.get('seconds', '-'):>4} {cpu:>10} {f['rss_mb'] or '-':>7} {f['web_mb'] or '-':>7}")
if "floodRows" in page:
    print(f"syslog rows drawn in the page during the flood: {page['floodRows']}")
if "hiddenRoundsHandled" in page:
    print(f"hidden trace: rounds the page handled while hidden {page['hiddenRoundsHandled']}, "
          f"caught up on showing {page['hiddenRoundsCaughtUp']} rounds in {page['hiddenShownMs']} ms")
web = {f["name"]: f["web_mb"] for f in r["figures"]}
if web.get("home") and web.get("home after"):
    print(f"web process memory on the first page: {web['home']} MB before the streams, {web['home after']} MB after "
          f"they stopped ({web['home after'] - web['home']:+d} MB)")
mins = [(int(f["name"].split()[1]), f["web_mb"]) for f in r["figures"]
        if f["name"].startswith("trace ") and f["name"].endswith(" min") and f["web_mb"]]
# The first five minutes fill caches; the growth after them is what lasts.
late = [(m, mb) for m, mb in mins if m > 5] if len(mins) > 7 else mins
if len(late) >= 2:
    n = len(late); mx = sum(m for m, _ in late) / n; my = sum(mb for _, mb in late) / n
    slope = sum((m - mx) * (mb - my) for m, mb in late) / max(1e-9, sum((m - mx) ** 2 for m, _ in late))
    print(f"web process memory over the long run: {mins[0][1]} MB at minute {mins[0][0]}, {mins[-1][1]} MB at "
          f"minute {mins[-1][0]}; growth from minute {late[0][0]} on {slope * 60:+.1f} MB an hour")
PY
