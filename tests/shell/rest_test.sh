#!/usr/bin/env bash
# A window at rest draws next to nothing: the real window under Xvfb with
# software rendering, the syslog receiver listening with nothing arriving. A
# pulse drawn every frame costs the web view most of a core here; the limit is
# wide enough that no busy machine reaches it with a pulse drawn a few times a
# second (bench/window prints the figures, tracing among them).
# Then a trace with the window hidden: the page handles none of its updates
# while hidden, and shows the latest round at once when shown again.
#   rest_test.sh <vextorin-smoke> <work dir>
set -euo pipefail
BIN="$1"; WORK="$2"
plan='{"seconds": 12, "deadline": 200, "phases": ["listening", "hidden trace"], "syslogPort": 5140, "target": "127.0.0.1"}'
out="$(REST_TIMEOUT=260 bash "$(dirname "$0")/rest_run.sh" "$BIN" "$plan" "$WORK")"
echo "$out"
python3 - "$out" <<'PY'
import json, sys
r = json.loads(sys.argv[1])
page = r["page"]
if page.get("problems") or page.get("scriptError"):
    print("FAIL: the page did not go through the plan:", page); sys.exit(1)
limits = {"listening": 25, "hidden trace": 10}
seen = {f["name"]: f["cpu"] for f in r["figures"]}
for name, limit in limits.items():
    cpu = seen.get(name)
    if cpu is None:
        print(f"FAIL: no figure for {name}"); sys.exit(1)
    if cpu >= limit:
        print(f"FAIL: {name}: the web view used {cpu} % of a core (limit {limit} %)"); sys.exit(1)
if page.get("hiddenRoundsHandled") != 0:
    print(f"FAIL: the hidden page handled {page.get('hiddenRoundsHandled')} trace rounds"); sys.exit(1)
if not page.get("hiddenRoundsCaughtUp", 0) > 1:
    print("FAIL: shown again, the page did not show the rounds traced while hidden"); sys.exit(1)
print("at rest:", ", ".join(f"{n} {seen[n]} %" for n in limits),
      f"; shown again after {page['hiddenShownMs']} ms at round +{page['hiddenRoundsCaughtUp']}")
PY
