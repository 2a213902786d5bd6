#!/usr/bin/env bash
# Side by side, in one run: a 2,048-port scan of 127.0.0.1 and a /24 sweep
# with ten live hosts, ours against nmap (and fping for the sweep). Every
# probe stays inside network namespaces made here. Needs root.
# Rounds alternate between the sides; min and median per side.
#   bash bench/scan/run.sh [build-dir] [rounds]
set -euo pipefail
here=$(cd "$(dirname "$0")/../.." && pwd)
build=${1:-$here/build}
rounds=${2:-5}
rounds_py=$here/bench/lib/rounds.py
host=$build/bin/vextorin-cmdhost
[ -x "$host" ] || { echo "build first: $host missing" >&2; exit 1; }
if ! command -v nmap >/dev/null || ! command -v fping >/dev/null; then
  DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends nmap fping >/dev/null
fi

tag=$$
scan=vxb-scan-$tag cli=vxb-cli-$tag lan=vxb-lan-$tag
pids=()
tmp=$(mktemp -d /tmp/vx-bench-scan.XXXXXX)
cleanup() {
  rm -rf "$tmp"
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
  for n in $scan $cli $lan; do ip netns del "$n" 2>/dev/null || true; done
  rm -rf "/etc/netns/$cli"
}
trap cleanup EXIT

ms() { date +%s%N; }
# One command through the headless host inside namespace $1; prints the answer line.
call() { printf '{"id":1,"cmd":"%s","args":%s}\n' "$2" "$3" | ip netns exec "$1" "$host" | grep '"id":1'; }

# --- port scan: 2,048 ports of 127.0.0.1, five of them open
ip netns add $scan
ip netns exec $scan ip link set lo up
for p in 22 80 443 1500 2000; do
  ip netns exec $scan socat TCP4-LISTEN:$p,bind=127.0.0.1,fork,reuseaddr EXEC:/bin/true & pids+=($!)
done
sleep 0.5
ports=$(python3 -c 'import json; print(json.dumps(list(range(1, 2049))))')
ours_scan() {
  local t0 t1 out
  t0=$(ms); out=$(call $scan port_scan "{\"target\":\"127.0.0.1\",\"ports\":$ports,\"timeoutMs\":1000}"); t1=$(ms)
  printf 'port_scan (%s open)\t%s\n' "$(grep -o '"open":true' <<<"$out" | wc -l)" $(((t1 - t0) / 1000000))
}
nmap_scan() {
  local t0 t1 out
  t0=$(ms); out=$(ip netns exec $scan nmap -sT -n -Pn -p 1-2048 127.0.0.1 -oG -); t1=$(ms)
  printf 'nmap -sT -n -Pn (%s open)\t%s\n' "$(grep -o '[0-9]*/open' <<<"$out" | wc -l)" $(((t1 - t0) / 1000000))
}
for r in $(seq "$rounds"); do
  if [ $((r % 2)) -eq 1 ]; then ours_scan; nmap_scan; else nmap_scan; ours_scan; fi
done >"$tmp/scan.tsv"

# --- sweep: a /24 with ten live hosts in a peer namespace
ip netns add $cli; ip netns add $lan
ip link add vxbc$tag netns $cli type veth peer name vxbl$tag netns $lan
ip netns exec $cli sh -c "ip link set lo up; ip addr add 10.99.0.1/24 dev vxbc$tag; ip link set vxbc$tag up"
ip netns exec $lan sh -c "ip link set lo up; ip link set vxbl$tag up; for i in 11 22 33 44 55 66 77 88 99 111; do ip addr add 10.99.0.\$i/24 dev vxbl$tag; done"
ip netns exec $lan socat TCP4-LISTEN:22,fork,reuseaddr EXEC:/bin/true & pids+=($!)
mkdir -p /etc/netns/$cli && echo "nameserver 127.0.0.1" > /etc/netns/$cli/resolv.conf
sleep 0.5
ours_sweep() {
  local t0 t1 out
  ip netns exec $cli ip neigh flush all
  t0=$(ms); out=$(call $cli subnet_sweep '{"cidr":"10.99.0.0/24","ports":[]}'); t1=$(ms)
  printf 'subnet_sweep (%s hosts)\t%s\n' "$(grep -o '"ip":' <<<"$out" | wc -l)" $(((t1 - t0) / 1000000))
}
nmap_sweep() {
  local t0 t1 out
  ip netns exec $cli ip neigh flush all
  t0=$(ms); out=$(ip netns exec $cli nmap -sn -n 10.99.0.0/24 -oG -); t1=$(ms)
  printf 'nmap -sn (%s hosts)\t%s\n' "$(grep -c 'Status: Up' <<<"$out" || true)" $(((t1 - t0) / 1000000))
}
fping_sweep() {
  local t0 t1 out
  ip netns exec $cli ip neigh flush all
  t0=$(ms); out=$(ip netns exec $cli fping -a -q -g 10.99.0.0/24 2>/dev/null || true); t1=$(ms)
  printf 'fping -g (%s hosts)\t%s\n' "$(grep -c . <<<"$out" || true)" $(((t1 - t0) / 1000000))
}
for r in $(seq "$rounds"); do
  if [ $((r % 2)) -eq 1 ]; then ours_sweep; nmap_sweep; fping_sweep; else fping_sweep; nmap_sweep; ours_sweep; fi
done >"$tmp/sweep.tsv"
rm -rf /etc/netns/$cli

# Labels carry what each side found; the ratio pairs ours with nmap.
first() { cut -f1 "$1" | grep -m1 "^$2"; }
python3 "$rounds_py" "Port scan: 2,048 ports of 127.0.0.1, five open" ms \
  "$(first "$tmp/scan.tsv" port_scan)" "$(first "$tmp/scan.tsv" nmap)" <"$tmp/scan.tsv"
python3 "$rounds_py" "Sweep: a /24 with ten live hosts (neighbour table flushed each run)" ms \
  "$(first "$tmp/sweep.tsv" subnet_sweep)" "$(first "$tmp/sweep.tsv" nmap)" <"$tmp/sweep.tsv"
