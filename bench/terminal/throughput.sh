#!/usr/bin/env bash
# Throughput of a large terminal output: 100 MiB through `cat` on a loopback
# sshd, received as "terminal://data" events by the command host, next to
# OpenSSH's own client writing the same output to /dev/null.
# Usage: bench/terminal/throughput.sh [build-dir] [MiB] [rounds]   (run as root)
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=${1:-$here/../../build}
mib=${2:-100}
rounds=${3:-5}
host=$build/bin/vextorin-cmdhost
[ -x "$host" ] || { echo "build the command host first ($host)"; exit 1; }

work=$(mktemp -d /tmp/vx-bench-term-XXXXXX)
chmod 755 "$work"
user=vxb$$
port=$(/usr/bin/python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1",0)); print(s.getsockname()[1])')
cleanup() {
  [ -n "${sshd_pid:-}" ] && kill "$sshd_pid" 2>/dev/null || true
  # processes the bench account still runs, one by one
  for p in $(ps -o pid= -u "$user" 2>/dev/null); do kill -9 "$p" 2>/dev/null || true; done
  userdel "$user" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
calc() { /usr/bin/python3 -c "print($1)"; }

useradd -M -d "$work" -s /bin/sh "$user"
echo "$user:$(head -c 18 /dev/urandom | base64)" | chpasswd  # a locked account may not log in at all
mkdir -p /run/sshd
ssh-keygen -q -t ed25519 -N '' -C '' -f "$work/host" </dev/null
ssh-keygen -q -t ed25519 -N '' -C '' -f "$work/user" </dev/null
cp "$work/user.pub" "$work/authorized_keys"
cat > "$work/sshd_config" <<CFG
Port $port
ListenAddress 127.0.0.1
HostKey $work/host
PidFile none
AuthorizedKeysFile $work/authorized_keys
StrictModes no
UsePAM no
PasswordAuthentication no
PubkeyAuthentication yes
AllowUsers $user
LogLevel ERROR
CFG
/usr/sbin/sshd -D -e -f "$work/sshd_config" &
sshd_pid=$!
for _ in $(seq 100); do ss -ltn | grep -q "127.0.0.1:$port " && break; sleep 0.05; done
# printable text, as a device's output would be
/usr/bin/python3 - "$work/big" "$mib" <<'PY'
import base64, os, sys
with open(sys.argv[1], "wb") as f:
    for _ in range(int(sys.argv[2]) * 16):
        f.write(base64.encodebytes(os.urandom(49152)))  # 64 KiB of lines each
PY
chmod 644 "$work/big"
size_mib=$(calc "$(stat -c %s "$work/big") / 1048576")

ssh_opts=(-i "$work/user" -p "$port" -o StrictHostKeyChecking=no -o UserKnownHostsFile=/dev/null -o LogLevel=ERROR -F /dev/null)
# Ours reads through a remote pty, so the ratio is against ssh -tt.
# The handshake is timed on neither side: ssh runs over a master connection
# opened first, ours starts the clock once the pane is connected.
ssh "${ssh_opts[@]}" -o ControlMaster=yes -o ControlPath="$work/ctl" -o ControlPersist=yes -fN "$user@127.0.0.1"
ssh_mux=("${ssh_opts[@]}" -o ControlPath="$work/ctl")
ours_round() {
  read -r s b e < <(XDG_DATA_HOME="$work/data-$1" /usr/bin/python3 "$here/drive_cmdhost.py" "$host" "$port" "$user" "$work/user" "$work/big")
  printf 'vextorin terminal://data\t%s\n' "$(calc "$b / 1048576 / $s")"
}
ssh_round() {
  local t0 t1
  t0=$(date +%s.%N); ssh "${ssh_mux[@]}" "$user@127.0.0.1" cat "$work/big" >/dev/null; t1=$(date +%s.%N)
  printf 'ssh (no pty) > /dev/null\t%s\n' "$(calc "$size_mib / ($t1 - $t0)")"
  t0=$(date +%s.%N); ssh -tt "${ssh_mux[@]}" "$user@127.0.0.1" cat "$work/big" >/dev/null 2>&1; t1=$(date +%s.%N)
  printf 'ssh -tt (pty) > /dev/null\t%s\n' "$(calc "$size_mib / ($t1 - $t0)")"
}
{
  for r in $(seq "$rounds"); do
    if [ $((r % 2)) -eq 1 ]; then ours_round "$r"; ssh_round; else ssh_round; ours_round "$r"; fi
  done
} | tee /dev/stderr | /usr/bin/python3 "$here/../lib/rounds.py" \
  "Terminal output, $(printf %.0f "$size_mib") MiB through cat on a loopback sshd, $rounds alternating rounds (handshake not timed)" \
  "MiB/s" "vextorin terminal://data" "ssh -tt (pty) > /dev/null" --higher
ssh "${ssh_mux[@]}" -O exit "$user@127.0.0.1" 2>/dev/null || true
