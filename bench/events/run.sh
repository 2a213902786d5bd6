#!/usr/bin/env bash
# The window's memory under a syslog flood: the real window (smoke build)
# under Xvfb in a network namespace with loopback only, its page listening
# to the syslog receiver, a sender flooding 127.0.0.1 for SECONDS at RATE
# datagrams per second. Prints the resident memory of the window process and
# of its web process once a second, then what the page received and what the
# window reported as dropped.
#   bench/events/run.sh [build dir] [rate] [seconds]      (as root)
set -euo pipefail
HERE="$(cd "$(dirname "$0")" && pwd)"
BUILD="$(cd "${1:-$HERE/../../build}" && pwd)"
RATE="${2:-50000}"
SECONDS_FLOOD="${3:-30}"
BIN="$BUILD/bin/vextorin-smoke"
[ -x "$BIN" ] || { echo "build vextorin-smoke first: cmake --build $BUILD --target vextorin-smoke"; exit 1; }
[ "$(id -u)" -eq 0 ] || { echo "needs root (network namespace)"; exit 1; }
ART="$(mktemp -d /tmp/vx-events-bench.XXXXXX)"
trap 'rm -rf "$ART"' EXIT
mkdir -p "$ART/rt"; chmod 700 "$ART/rt"

cat >"$ART/inner.sh" <<INNER
set -u
ip link set lo up
export VEXTORIN_SMOKE_SCRIPT="$HERE/flood.js" VEXTORIN_SMOKE_OUT="$ART" XDG_RUNTIME_DIR="$ART/rt"
export XDG_DATA_HOME="$ART/data" HOME="$ART" LIBGL_ALWAYS_SOFTWARE=1 NO_AT_BRIDGE=1
"$BIN" &
win=\$!
for _ in \$(seq 600); do ss -lun | grep -q ':5514 ' && break; sleep 0.1; done
rss() { awk '/^VmRSS:/ {printf "%.0f", \$2 / 1024}' "/proc/\$1/status" 2>/dev/null || echo -; }
web() { pgrep -P \$win -f WebKitWebProcess | head -1; }
printf '%6s %18s %18s\n' "second" "window RSS (MB)" "web process (MB)"
printf '%6s %18s %18s\n' 0 "\$(rss \$win)" "\$(rss \$(web))"
python3 "$HERE/flood_syslog.py" 5514 "$RATE" "$SECONDS_FLOOD" >"$ART/sent" &
flood=\$!
peak=0
for s in \$(seq 1 \$(( $SECONDS_FLOOD + 10 ))); do
  sleep 1
  r=\$(rss \$win); w=\$(rss \$(web))
  [ "\$r" != - ] && [ "\$r" -gt "\$peak" ] && peak=\$r
  printf '%6s %18s %18s\n' "\$s" "\$r" "\$w"
  kill -0 \$win 2>/dev/null || break
done
wait \$flood
echo "peak window RSS (MB): \$peak"
wait \$win
INNER
timeout $(( SECONDS_FLOOD + 200 )) unshare -n xvfb-run -a -s "-screen 0 1400x900x24 -nolisten tcp" \
  dbus-run-session -- bash "$ART/inner.sh" 2>"$ART/log" || { cat "$ART/log"; exit 1; }
echo "datagrams sent: $(cat "$ART/sent" 2>/dev/null || echo '?') at $RATE/s for ${SECONDS_FLOOD}s"
python3 - "$ART/result.json" <<'PY'
import json, sys
r = json.load(open(sys.argv[1]))
print(f"events received by the page: {r.get('received')}, reported dropped: {r.get('dropped')} "
      f"(in {r.get('batches')} notices){'' if 'startError' not in r else ', start error: ' + r['startError']}")
PY
