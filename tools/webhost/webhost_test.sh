#!/usr/bin/env bash
# The browser test host end to end with curl: assets under the policy, the
# token, one command round trip and one event over the event stream.
set -euo pipefail
HOST_BIN="$1"
dir="$(mktemp -d)"
trap 'exec {hin}>&- 2>/dev/null || true; kill ${host:-} ${sse:-} 2>/dev/null || true; rm -rf "$dir"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }
# Whether a background job of this shell still runs, from the shell's own
# job table: a number reused since cannot pass for it.
running() { [[ $'\n'"$(jobs -rp)"$'\n' == *$'\n'"$1"$'\n'* ]]; }

mkfifo "$dir/in"
"$HOST_BIN" <"$dir/in" >"$dir/out" 2>"$dir/err" &
host=$!
exec {hin}>"$dir/in"
for _ in $(seq 100); do [ -s "$dir/out" ] && break; sleep 0.05; done
read -r tag url token <"$dir/out"
[ "$tag" = VEXTORIN_WEBHOST ] || fail "first line: $(cat "$dir/out")"
[[ "$url" =~ ^http://127\.0\.0\.1:[0-9]+/$ ]] || fail "url $url"
[ ${#token} -ge 32 ] || fail "token too short"

# The page: HTML under the production policy with the script hashes.
curl -s -D "$dir/h" -o "$dir/page" "$url"
grep -qi '^content-type: text/html' "$dir/h" || fail "page type"
csp="$(grep -i '^content-security-policy:' "$dir/h" | tr -d '\r')"
[[ "$csp" == *"script-src 'self' 'sha256-"* ]] || fail "policy without script hashes: $csp"
[[ "$csp" == *"form-action 'none'; frame-ancestors 'none'" ]] || fail "policy end: $csp"
[[ "$csp" != *"unsafe-inline' 'unsafe-eval"* ]] || fail "development policy served"
# A path that names no file is the page too; scripts come with a script type.
curl -s -o /dev/null -w '%{http_code} %{content_type}\n' "${url}no/such/page" | grep -q '^200 text/html' || fail "fallback"
curl -s -o /dev/null -w '%{content_type}\n' "${url}theme-init.js?x=1" | grep -q '^text/javascript' || fail "script type"
curl -s -D "$dir/h2" -o /dev/null "${url}theme-init.js"
! grep -i '^content-security-policy' "$dir/h2" | grep -q "script-src" || fail "page policy on a script"
curl -s "${url}__vx/bridge.js" >"$dir/bridge.js"
grep -q '__VEXTORIN__' "$dir/bridge.js" || fail "bridge script"
# No page may frame ours: every answer says so. The headers are read whole
# first: grep -q leaving early could cut curl off mid-write.
for p in "" "theme-init.js" "__vx/bridge.js"; do
  curl -s -D "$dir/h3" -o /dev/null "${url}$p"
  grep -qi "^content-security-policy:.*frame-ancestors 'none'" "$dir/h3" || fail "framing allowed: /$p"
done
# A pane's keystrokes leave the bridge in the order typed.
node "$(dirname "$0")/bridge_order.mjs" "$dir/bridge.js" || fail "bridge input order"

invoke() {  # token, body
  curl -s -w '\n%{http_code}' -X POST -H "X-Vextorin-Token: $1" -H 'Content-Type: application/json' \
    --data-binary "$2" "${url}__vx/invoke"
}
# The token guards the channel and the events.
[ "$(invoke "" '{"cmd":"stop_ping","args":{}}' | tail -1)" = 403 ] || fail "no token accepted"
[ "$(invoke "${token}x" '{"cmd":"stop_ping","args":{}}' | tail -1)" = 403 ] || fail "wrong token accepted"
[ "$(curl -s -o /dev/null -w '%{http_code}' "${url}__vx/events?token=nope")" = 403 ] || fail "events without token"
# A page of another origin may not call, even with the token; our own origin may.
[ "$(curl -s -o /dev/null -w '%{http_code}' -X POST -H "X-Vextorin-Token: $token" -H 'Origin: http://evil.test' \
  --data-binary '{"cmd":"stop_ping","args":{}}' "${url}__vx/invoke")" = 403 ] || fail "foreign origin accepted"
[ "$(curl -s -o /dev/null -w '%{http_code}' -H 'Origin: null' "${url}__vx/events?token=$token")" = 403 ] \
  || fail "opaque origin accepted on the event stream"
[ "$(curl -s -o /dev/null -w '%{http_code}' -X POST -H "X-Vextorin-Token: $token" -H "Origin: ${url%/}" \
  --data-binary '{"cmd":"stop_ping","args":{}}' "${url}__vx/invoke")" = 200 ] || fail "own origin refused"
# Only our own host name.
[ "$(curl -s -o /dev/null -w '%{http_code}' -H 'Host: evil.test' "$url")" = 421 ] || fail "foreign host accepted"

# Round trips: a result, an unknown name, an argument error.
[ "$(invoke "$token" '{"cmd":"stop_ping","args":{}}' | head -1)" = '{"ok":{"stopped":false}}' ] || fail "stop_ping"
[ "$(invoke "$token" '{"cmd":"nope_nope","args":{}}' | head -1)" = '{"err":"Command nope_nope not found"}' ] || fail "unknown"
grep -q 'missing required key host' <<<"$(invoke "$token" '{"cmd":"ping_check","args":{}}' | head -1)" || fail "arg error"
# The call reader bounds nesting with a clear answer.
deep="$(printf '[%.0s' $(seq 200))$(printf ']%.0s' $(seq 200))"
[ "$(invoke "$token" "{\"cmd\":\"stop_ping\",\"args\":{\"x\":$deep}}" | head -1)" \
  = '{"err":"not JSON: JSON nested deeper than 128 levels"}' ] || fail "deep call accepted"

# One event over the stream: a ping to loopback.
curl -s -N "${url}__vx/events?token=$token" >"$dir/events" {hin}>&- &
sse=$!
for _ in $(seq 100); do grep -q ': open' "$dir/events" 2>/dev/null && break; sleep 0.05; done
[ "$(invoke "$token" '{"cmd":"start_ping","args":{"options":{"host":"127.0.0.1","count":1}}}' | head -1)" = '{"ok":{"run":1}}' ] \
  || fail "start_ping"
for _ in $(seq 100); do grep -q '"event":"ping://data"' "$dir/events" && break; sleep 0.05; done
grep -q '^data: {"event":"ping://data","payload":{"line":"' "$dir/events" || fail "no ping://data event: $(cat "$dir/events")"

# Connections are bounded, but slow heads cannot lock the page out: 70
# connections each send a header byte a second. The page still loads (the
# oldest unfinished head makes room), the thread count stays near the bound,
# and every dripping connection is closed about 10 s after it opened, though
# no single read ever waits long.
port="${url##*:}"; port="${port%/}"
python3 - "$port" >"$dir/drip" <<'PY' &
import socket, sys, time
conns = [socket.create_connection(("127.0.0.1", int(sys.argv[1]))) for _ in range(70)]
for c in conns:
    c.setblocking(False)
start, closed = time.time(), {}
while len(closed) < len(conns) and time.time() - start < 25:
    for i, c in enumerate(conns):
        if i in closed:
            continue
        try:
            c.send(b"G")
            if c.recv(1, socket.MSG_PEEK) == b"":
                closed[i] = time.time() - start
        except BlockingIOError:
            pass
        except OSError:
            closed[i] = time.time() - start
    time.sleep(1)
print(len(closed), round(max(closed.values(), default=99)))
PY
drip=$!
sleep 2
ok=""
for _ in $(seq 20); do
  ok="$(curl -s -m 5 -o /dev/null -w '%{http_code}' "$url")"
  [ "$ok" = 200 ] && break
  sleep 0.2
done
[ "$ok" = 200 ] || fail "dripping connections locked the page out (last answer $ok)"
threads="$(awk '/^Threads:/ {print $2}' "/proc/$host/status")"
[ "$threads" -le 100 ] || fail "$threads threads for 70 dripping connections"
wait $drip || fail "drip client"
read -r closed slowest <"$dir/drip"
[ "$closed" = 70 ] && [ "$slowest" -le 15 ] || fail "dripping heads not cut off: $closed closed, last after ${slowest}s"

# Closing standard input ends the host.
exec {hin}>&-
for _ in $(seq 100); do running "$host" || break; sleep 0.05; done
! running "$host" || fail "host still running after its input closed"
echo "webhost ok"
