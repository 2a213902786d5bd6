#!/usr/bin/env bash
# The web view's CPU and memory in the real window (WebKitGTK under Xvfb with
# software rendering, a 1280x832 page), inside a network namespace with
# loopback only, while the page: sits idle on Devices > Syslog, listens for
# syslog with nothing arriving, takes 1,000 syslog messages a second from a
# sender on loopback, traces 127.0.0.1 on the path page, shows a ping holding
# 5,000 lines that gains one a second, and (MINUTES > 0) keeps a trace and a
# ping running for MINUTES minutes, with memory at each minute.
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
phases='"idle", "listening", "syslog flood", "tracing", "ping"'
[ "$MINUTES" -gt 0 ] && phases="$phases, \"trace over time\""
plan="{\"seconds\": $SECONDS_PER, \"phases\": [$phases], \"longMinutes\": $MINUTES, \"syslogPort\": 5140, \"floodPort\": 5141, \"target\": \"127.0.0.1\"}"
out="$(REST_TIMEOUT=$((600 + MINUTES * 70)) bash "$HERE/../../tests/shell/rest_run.sh" "$BIN" "$plan" "$WORK/run" --flood 5141 --fast-ping)"
python3 - "$out" "$(uptime)" <<'PY'
import json, sys
r = json.loads(sys.argv[1])
page = r["page"]
if page.get("problems") or page.get("scriptError"):
    print("the page did not go through the plan:", page)
print(f"web view (WebKitGTK, software rendering, 1280x832); {sys.argv[2].strip()}")
print(f"{'phase':<18} {'s':>4} {'CPU % core':>10} {'RSS MB':>7} {'web MB':>7}")
for f in r["figures"]:
    cpu = "-" if f["cpu"] is None else f"{f['cpu']:.1f}"
    print(f"{f['name']:<18} {f.get('seconds', '-'):>4} {cpu:>10} {f['rss_mb'] or '-':>7} {f['web_mb'] or '-':>7}")
if "floodRows" in page:
    print(f"syslog rows drawn in the page during the flood: {page['floodRows']}")
PY
