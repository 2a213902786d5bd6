#!/usr/bin/env bash
# Side by side, in one run: a 2,048-port scan of 127.0.0.1 and a /24 sweep
# with ten live hosts, ours against nmap (and fping for the sweep). Every
# probe stays inside network namespaces made here. Needs root.
#   bash bench/scan/run.sh [build-dir]
set -euo pipefail
here=$(cd "$(dirname "$0")/../.." && pwd)
build=${1:-$here/build}
host=$build/bin/vextorin-cmdhost
[ -x "$host" ] || { echo "build first: $host missing" >&2; exit 1; }
if ! command -v nmap >/dev/null || ! command -v fping >/dev/null; then
  DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends nmap fping >/dev/null
fi

tag=$$
scan=vxb-scan-$tag cli=vxb-cli-$tag lan=vxb-lan-$tag
pids=()
cleanup() {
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
t0=$(ms); ours=$(call $scan port_scan "{\"target\":\"127.0.0.1\",\"ports\":$ports,\"timeoutMs\":1000}"); t1=$(ms)
ours_open=$(grep -o '"open":true' <<<"$ours" | wc -l)
t2=$(ms); theirs=$(ip netns exec $scan nmap -sT -n -Pn -p 1-2048 127.0.0.1 -oG - ); t3=$(ms)
theirs_open=$(grep -o '[0-9]*/open' <<<"$theirs" | wc -l)

# --- sweep: a /24 with ten live hosts in a peer namespace
ip netns add $cli; ip netns add $lan
ip link add vxbc$tag netns $cli type veth peer name vxbl$tag netns $lan
ip netns exec $cli sh -c "ip link set lo up; ip addr add 10.99.0.1/24 dev vxbc$tag; ip link set vxbc$tag up"
ip netns exec $lan sh -c "ip link set lo up; ip link set vxbl$tag up; for i in 11 22 33 44 55 66 77 88 99 111; do ip addr add 10.99.0.\$i/24 dev vxbl$tag; done"
ip netns exec $lan socat TCP4-LISTEN:22,fork,reuseaddr EXEC:/bin/true & pids+=($!)
mkdir -p /etc/netns/$cli && echo "nameserver 127.0.0.1" > /etc/netns/$cli/resolv.conf
sleep 0.5
t4=$(ms); sweep=$(call $cli subnet_sweep '{"cidr":"10.99.0.0/24","ports":[]}'); t5=$(ms)
sweep_hosts=$(grep -o '"ip":' <<<"$sweep" | wc -l)
ip netns exec $cli ip neigh flush all
t6=$(ms); nm=$(ip netns exec $cli nmap -sn -n 10.99.0.0/24 -oG - ); t7=$(ms)
nm_hosts=$(grep -c 'Status: Up' <<<"$nm" || true)
t8=$(ms); fp=$(ip netns exec $cli fping -a -q -g 10.99.0.0/24 2>/dev/null || true); t9=$(ms)
fp_hosts=$(grep -c . <<<"$fp" || true)
rm -rf /etc/netns/$cli

printf '\n%-40s %10s %8s\n' "run" "time (ms)" "found"
printf '%-40s %10d %8s\n' "port_scan 2048 ports (5 open)" $(((t1 - t0) / 1000000)) "$ours_open"
printf '%-40s %10d %8s\n' "nmap -sT -n -Pn 2048 ports" $(((t3 - t2) / 1000000)) "$theirs_open"
printf '%-40s %10d %8s\n' "subnet_sweep /24 (10 live hosts)" $(((t5 - t4) / 1000000)) "$sweep_hosts"
printf '%-40s %10d %8s\n' "nmap -sn /24" $(((t7 - t6) / 1000000)) "$nm_hosts"
printf '%-40s %10d %8s\n' "fping -g /24" $(((t9 - t8) / 1000000)) "$fp_hosts"
