#!/usr/bin/env bash
# TFTP upload of a 64 MiB file on loopback: our server (through the command
# host) and in.tftpd side by side, same tftp-hpa client, same file, same
# target directory's file system, in alternating rounds. Ours flushes the
# file to disk and renames it into place before the last ACK; in.tftpd
# writes in place without a flush, so the figures favour it.
# Usage: bench/devices/tftp_upload.sh [build dir] [rounds]   (root; installs what it needs)
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=${1:-$here/../../build}
rounds=${2:-5}
host_bin=$build/bin/vextorin-cmdhost
[ -x "$host_bin" ] || { echo "build the command host first ($host_bin)"; exit 1; }

need=()
command -v in.tftpd >/dev/null || need+=(tftpd-hpa)
command -v tftp >/dev/null || need+=(tftp-hpa)
if [ ${#need[@]} -gt 0 ]; then
  printf '#!/bin/sh\nexit 101\n' >/usr/sbin/policy-rc.d && chmod +x /usr/sbin/policy-rc.d
  DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends "${need[@]}" >/dev/null
  rm -f /usr/sbin/policy-rc.d
fi

work=$(mktemp -d /var/tmp/vx-bench-tftp-up.XXXXXX)
pids=()
cleanup() {
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
  wait 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

free_port() { python3 -c 'import socket; s=socket.socket(socket.AF_INET, socket.SOCK_DGRAM); s.bind(("127.0.0.1",0)); print(s.getsockname()[1])'; }

mkfifo "$work/host.in"
"$host_bin" <"$work/host.in" >"$work/host.out" 2>/dev/null &
pids+=($!)
exec 3>"$work/host.in"
call() { # id cmd args -> answer value
  echo "{\"id\":$1,\"cmd\":\"$2\",\"args\":$3}" >&3
  for _ in $(seq 100); do
    line=$(grep -m1 "\"id\":$1," "$work/host.out" || true)
    [ -n "$line" ] && { python3 -c 'import json,sys; a=json.loads(sys.argv[1]); print(a.get("ok", a.get("err")))' "$line"; return; }
    sleep 0.05
  done
  echo "no answer to $2" >&2; exit 1
}

mkdir -p "$work/ours" "$work/peer" "$work/client"
chmod 0777 "$work/peer"  # in.tftpd writes as its own unprivileged user
head -c $((64 << 20)) /dev/urandom >"$work/client/image.bin"
our_port=$(call 1 tftp_start "{\"dir\":\"$work/ours\",\"port\":0,\"writable\":true}")
peer_port=$(free_port)
# -c lets clients create files, as ours does.
in.tftpd -L -c -s "$work/peer" -a "127.0.0.1:$peer_port" &
pids+=($!)
sleep 0.3

upload() { # port dir -> seconds
  rm -f "$2/image.bin"
  sync
  local t0 t1
  t0=$(date +%s.%N)
  (cd "$work/client" && tftp 127.0.0.1 "$1" -m binary -c put image.bin image.bin)
  t1=$(date +%s.%N)
  cmp -s "$2/image.bin" "$work/client/image.bin" || { echo "upload to port $1 differs" >&2; exit 1; }
  echo "$t1 - $t0" | bc -l
}

side() { # label port dir -> "label<TAB>seconds"
  local t
  t=$(upload "$2" "$3")
  printf '%s\t%s\n' "$1" "$t"
}
for ((i = 0; i < rounds; i++)); do
  if ((i % 2 == 0)); then
    side vextorin "$our_port" "$work/ours"
    side in.tftpd "$peer_port" "$work/peer"
  else
    side in.tftpd "$peer_port" "$work/peer"
    side vextorin "$our_port" "$work/ours"
  fi
done >"$work/rounds.tsv"
python3 "$here/../lib/rounds.py" "TFTP upload, 64 MiB, $rounds alternating rounds (tftp-hpa client, no options)" \
  seconds vextorin in.tftpd <"$work/rounds.tsv"
call 2 tftp_stop '{}' >/dev/null
