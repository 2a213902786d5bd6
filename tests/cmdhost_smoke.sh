#!/usr/bin/env bash
# Drives the headless command host over JSON lines: a ping to loopback, a bad
# line, an unknown command, and a clean exit at end of input.
set -euo pipefail
host="$1"
export XDG_DATA_HOME="$(mktemp -d)"
trap 'rm -rf "$XDG_DATA_HOME"' EXIT
out="$( { printf '%s\n' \
  '{"id":1,"cmd":"start_ping","args":{"options":{"host":"127.0.0.1","count":1}}}' \
  'not json' \
  '{"id":"two","cmd":"no_such_command"}' ; sleep 3; } | "$host")"
echo "$out"
grep -q '^{"id":1,"ok":null}$' <<<"$out"
grep -q '^{"id":null,"err":"not JSON' <<<"$out"
grep -q '^{"id":"two","err":"Command no_such_command not found"}$' <<<"$out"
grep -q '^{"event":"ping://data","payload":"PING 127.0.0.1' <<<"$out"
grep -q '^{"event":"ping://stopped","payload":null}$' <<<"$out"
echo "cmdhost smoke: ok"
