#!/usr/bin/env bash
# Runs the real window under Xvfb (software rendering, a 1280x832 page) in a
# network namespace with loopback only, lets rest.js drive the page through
# the plan, samples the window's process, its web processes and the X server
# meanwhile and prints one JSON line: the page's result and the figures per
# phase.
#   rest_run.sh <vextorin-smoke> <plan json> <work dir> [--flood PORT] [--fast-ping]
#     --flood PORT  a sender on loopback sends 1,000 syslog messages a second to PORT
#     --trickle PORT  another sends 10 a second to PORT
#     --tftp PORT   a client fetches a small file from PORT once a second (the
#                   page serves <work dir>/tftp there)
#     --fast-ping   `ping` prints its first 5,000 replies at once, then one a second
#   REST_ENV="NAME=value ..." is exported to the window (such as WEBKIT_DISABLE_COMPOSITING_MODE=1).
set -euo pipefail
BIN="$1"; PLAN="$2"; WORK="$3"; shift 3
FLOOD="" TRICKLE="" TFTP="" FAST_PING=0
while [ $# -gt 0 ]; do
  case "$1" in
    --flood) FLOOD="$2"; shift 2 ;;
    --trickle) TRICKLE="$2"; shift 2 ;;
    --tftp) TFTP="$2"; shift 2 ;;
    --fast-ping) FAST_PING=1; shift ;;
    *) echo "unknown option $1" >&2; exit 2 ;;
  esac
done
HERE="$(cd "$(dirname "$0")" && pwd)"
if [ "$(id -u)" -ne 0 ] || ! command -v Xvfb >/dev/null || ! command -v xauth >/dev/null || ! command -v dbus-run-session >/dev/null; then
  echo "needs root, Xvfb, xauth and dbus-run-session" >&2; exit 1
fi
rm -rf "$WORK"; mkdir -p "$WORK/rt" "$WORK/bin" "$WORK/tftp"; chmod 700 "$WORK/rt"
head -c 20000 /dev/zero >"$WORK/tftp/config.bin"
{ printf 'const restPlan = %s;\n' "$PLAN"; cat "$HERE/rest.js"; } >"$WORK/rest.js"
if [ "$FAST_PING" = 1 ]; then
  real="$(command -v ping)"
  cat >"$WORK/bin/ping" <<PING
#!/bin/sh
# The last argument is the host; the first 5,000 replies come at once.
for host; do :; done
"$real" -n -i 0.002 -c 5000 "\$host" && exec "$real" -n "\$host"
PING
  chmod +x "$WORK/bin/ping"
fi
cat >"$WORK/inner.sh" <<INNER
set -u
ip link set lo up
export VEXTORIN_SMOKE_SCRIPT="$WORK/rest.js" VEXTORIN_SMOKE_OUT="$WORK" XDG_RUNTIME_DIR="$WORK/rt"
export XDG_DATA_HOME="$WORK/data" HOME="$WORK" LIBGL_ALWAYS_SOFTWARE=1 NO_AT_BRIDGE=1 PATH="$WORK/bin:\$PATH"
${REST_ENV:+export $REST_ENV}
sender=""
if [ -n "$FLOOD" ]; then python3 "$HERE/syslog_flood.py" 127.0.0.1 "$FLOOD" 1000 & sender=\$!; fi
if [ -n "$TRICKLE" ]; then python3 "$HERE/syslog_flood.py" 127.0.0.1 "$TRICKLE" 10 & sender="\$sender \$!"; fi
if [ -n "$TFTP" ]; then
  (while sleep 1; do timeout 10 tftp 127.0.0.1 "$TFTP" -m binary -c get config.bin /dev/null >/dev/null 2>&1; done) & sender="\$sender \$!"
fi
"$BIN" & win=\$!
python3 "$HERE/webview_load.py" sample \$win "$WORK/samples.jsonl" & sampler=\$!
wait \$win
[ -z "\$sender" ] || kill \$sender
wait \$sampler
INNER
timeout "${REST_TIMEOUT:-600}" unshare -n bash "$HERE/../xvfb_run.sh" "-screen 0 1400x900x24 -nolisten tcp" \
  dbus-run-session -- bash "$WORK/inner.sh" >"$WORK/log" 2>&1 || { cat "$WORK/log" >&2; echo "window run failed" >&2; exit 1; }
[ -s "$WORK/result.json" ] || { cat "$WORK/log" >&2; echo "no result from the page" >&2; exit 1; }
python3 -c 'import json,sys; json.dump(json.load(open(sys.argv[1])).get("phases", []), open(sys.argv[2], "w"))' \
  "$WORK/result.json" "$WORK/phases.json"
python3 "$HERE/webview_load.py" phases "$WORK/samples.jsonl" "$WORK/phases.json" >"$WORK/figures.json"
python3 -c 'import json,sys; print(json.dumps({"page": json.load(open(sys.argv[1])), "figures": json.load(open(sys.argv[2]))}))' \
  "$WORK/result.json" "$WORK/figures.json"
