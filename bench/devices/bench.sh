#!/usr/bin/env bash
# Side by side on loopback: TFTP download of a 16 MiB file from our server
# and from in.tftpd (same tftp-hpa client, no options), and syslog messages
# received without loss by our receiver and by rsyslog's UDP input.
# Usage: bench/devices/bench.sh [build dir]   (root; installs what it needs)
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=${1:-$here/../../build}
host_bin=$build/bin/vextorin-cmdhost
[ -x "$host_bin" ] || { echo "build the command host first ($host_bin)"; exit 1; }

need=()
command -v in.tftpd >/dev/null || need+=(tftpd-hpa)
command -v tftp >/dev/null || need+=(tftp-hpa)
command -v rsyslogd >/dev/null || need+=(rsyslog)
if [ ${#need[@]} -gt 0 ]; then
  printf '#!/bin/sh\nexit 101\n' >/usr/sbin/policy-rc.d && chmod +x /usr/sbin/policy-rc.d
  DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends "${need[@]}" >/dev/null
  rm -f /usr/sbin/policy-rc.d
fi

work=$(mktemp -d /tmp/vx-bench-devices.XXXXXX)
pids=()
cleanup() {
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
  wait 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

free_port() { python3 -c 'import socket; s=socket.socket(socket.AF_INET, socket.SOCK_DGRAM); s.bind(("127.0.0.1",0)); print(s.getsockname()[1])'; }

# Our command host, fed through a fifo; answers and events land in $work/host.out.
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

# ---- TFTP ----
mkdir -p "$work/tftp"
head -c $((16 << 20)) /dev/urandom >"$work/tftp/image.bin"
our_tftp=$(call 1 tftp_start "{\"dir\":\"$work/tftp\",\"port\":0,\"writable\":false}")
peer_tftp=$(free_port)
in.tftpd -L -s "$work/tftp" -a "127.0.0.1:$peer_tftp" &
pids+=($!)
sleep 0.3

fetch() { # port -> seconds
  rm -f "$work/got.bin"
  local t0 t1
  t0=$(date +%s.%N)
  (cd "$work" && tftp 127.0.0.1 "$1" -m binary -c get image.bin got.bin)
  t1=$(date +%s.%N)
  cmp -s "$work/got.bin" "$work/tftp/image.bin" || { echo "download from port $1 differs" >&2; exit 1; }
  echo "$t1 - $t0" | bc -l
}
best() { sort -g | head -1; }
ours=$(for _ in 1 2 3; do fetch "$our_tftp"; done | best)
theirs=$(for _ in 1 2 3; do fetch "$peer_tftp"; done | best)
echo
echo "TFTP download, 16 MiB, best of 3 (tftp-hpa client, no options)"
printf '%-12s %10s %12s\n' server seconds MiB/s
printf '%-12s %10.2f %12.2f\n' vextorin "$ours" "$(echo "16 / $ours" | bc -l)"
printf '%-12s %10.2f %12.2f\n' in.tftpd "$theirs" "$(echo "16 / $theirs" | bc -l)"

# ---- syslog ----
our_syslog=$(call 2 syslog_start '{"port":0}')
peer_syslog=$(free_port)
cat >"$work/rsyslog.conf" <<CONF
module(load="imudp")
input(type="imudp" address="127.0.0.1" port="$peer_syslog")
*.* action(type="omfile" file="$work/rsyslog.out" template="RSYSLOG_FileFormat")
CONF
rsyslogd -n -f "$work/rsyslog.conf" -i "$work/rsyslog.pid" &
pids+=($!)
sleep 1

count=50000
ours_count() { grep -c '"event":"syslog://message"' "$work/host.out" || true; }
theirs_count() { [ -f "$work/rsyslog.out" ] && wc -l <"$work/rsyslog.out" || echo 0; }
settle() { # counter -> final count once it stops moving
  local prev=-1 now
  for _ in $(seq 40); do now=$($1); [ "$now" = "$prev" ] && break; prev=$now; sleep 0.25; done
  echo "$now"
}
echo
echo "Syslog over UDP, $count messages per run (same sender)"
printf '%-10s %12s %14s %14s\n' rate/s sent/s vextorin rsyslog
for rate in 10000 25000 50000 100000 200000; do
  before_ours=$(ours_count); before_theirs=$(theirs_count)
  sent_ours=$(python3 "$here/send_syslog.py" "$our_syslog" $count $rate)
  got_ours=$(( $(settle ours_count) - before_ours ))
  python3 "$here/send_syslog.py" "$peer_syslog" $count $rate >/dev/null
  got_theirs=$(( $(settle theirs_count) - before_theirs ))
  printf '%-10s %12s %14s %14s\n' "$rate" "$sent_ours" "$got_ours/$count" "$got_theirs/$count"
done
call 3 syslog_stop '{}' >/dev/null
call 4 tftp_stop '{}' >/dev/null
