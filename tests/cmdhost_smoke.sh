#!/usr/bin/env bash
# Drives the headless command host over JSON lines: a ping to loopback, a bad
# line, an unknown command, and a clean exit at end of input.
set -euo pipefail
host="$1"
dir="$(mktemp -d)"
export XDG_DATA_HOME="$dir/data"
trap 'rm -rf "$dir"' EXIT
mkfifo "$dir/in"
"$host" <"$dir/in" >"$dir/out" &
pid=$!
exec {in}>"$dir/in"
printf '%s\n' \
  '{"id":1,"cmd":"start_ping","args":{"options":{"host":"127.0.0.1","count":1}}}' \
  'not json' \
  '{"id":"two","cmd":"no_such_command"}' >&"$in"
# Input stays open until the ping has ended by itself.
for _ in $(seq 200); do grep -q '^{"event":"ping://stopped"' "$dir/out" && break; sleep 0.05; done
exec {in}>&-
wait "$pid"
out="$(cat "$dir/out")"
echo "$out"
grep -q '^{"id":1,"ok":{"run":1}}$' <<<"$out"
grep -q '^{"id":null,"err":"not JSON' <<<"$out"
grep -q '^{"id":"two","err":"Command no_such_command not found"}$' <<<"$out"
grep -q '^{"event":"ping://data","payload":{"line":"PING 127.0.0.1' <<<"$out"
grep -q '^{"event":"ping://stopped","payload":{"run":1}}$' <<<"$out"
echo "cmdhost smoke: ok"
