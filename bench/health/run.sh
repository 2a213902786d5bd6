#!/usr/bin/env bash
# Durations of the health check, reachability waves and a STUN series, all
# inside namespaces of our own (client "c" routed to test host "i").
# Usage (root): [ROUNDS=5] bash bench/health/run.sh [build-dir]
# The build must be configured with -DVX_TEST_SETTINGS=ON (test hosts).
# PROBE_HOST=10.76.0.1 takes name resolution out of the health-check figure.
set -euo pipefail
BUILD=${1:-build}
HOST="$BUILD/bin/vextorin-cmdhost"
C=vxb-c-$$ I=vxb-i-$$
cleanup() {
  for n in $C $I; do ip netns pids $n 2>/dev/null | xargs -r kill -9; ip netns del $n 2>/dev/null || true; done
  rm -rf /etc/netns/$C
}
trap cleanup EXIT
ip netns add $C; ip netns add $I
# No DNS server answers there: names fail at once instead of leaving.
mkdir -p /etc/netns/$C && echo "nameserver 10.76.0.1" > /etc/netns/$C/resolv.conf
ip -n $C link set lo up; ip -n $I link set lo up
ip -n $C link add c0 type veth peer name i0 netns $I
ip -n $C addr add 10.76.0.2/24 dev c0; ip -n $C link set c0 up; ip -n $C route add default via 10.76.0.1
ip -n $I addr add 10.76.0.1/24 dev i0; ip -n $I link set i0 up
for a in 1 2 3; do ip -n $I addr add 10.76.1.$a/32 dev lo; done
ip netns exec $I nft add table inet b
ip netns exec $I nft add chain inet b in '{ type filter hook input priority 0; }'
ip netns exec $I nft add rule inet b in tcp dport 82 drop
ip netns exec $I sh -c 'nohup socat -u TCP-LISTEN:443,bind=10.76.1.1,fork,reuseaddr,backlog=256 OPEN:/dev/null >/dev/null 2>&1 &
  nohup socat -u TCP-LISTEN:80,bind=10.76.0.1,fork,reuseaddr,backlog=256 OPEN:/dev/null >/dev/null 2>&1 &
  nohup turnserver -n --stun-only --no-cli --no-tls --no-dtls --no-stdout-log -l /dev/null -L 10.76.0.1 -p 3478 >/dev/null 2>&1 &'
sleep 0.5

# Runs one command line through the command host ROUNDS times (no peer to
# alternate with: these have none on Linux); min and median wall time.
ROUNDS=${ROUNDS:-5}
run() {
  local label=$1 json=$2 start end r
  for r in $(seq "$ROUNDS"); do
    start=$(date +%s%N)
    echo "$json" | ip netns exec $C env VX_HEALTH_ANCHORS=10.76.1.1,10.76.1.2,10.76.1.3,fd76::1,fd76::2,fd76::3 \
      VX_HEALTH_PROBE_HOST=${PROBE_HOST:-probe.invalid} "$HOST" >/dev/null
    end=$(date +%s%N)
    echo $(((end - start) / 1000000))
  done | python3 -c 'import statistics, sys; v = [int(x) for x in sys.stdin]; print(f"{sys.argv[1]:<44} {min(v):>8} {statistics.median(v):>8.0f} ms")' "$label"
}
targets() {  # $1 open targets, $2 dropped targets
  local out="" i
  for ((i = 0; i < $1; i++)); do out+="{\"id\":\"o$i\",\"label\":\"o\",\"host\":\"10.76.0.1\",\"port\":80,\"proto\":\"tcp\"},"; done
  for ((i = 0; i < $2; i++)); do out+="{\"id\":\"d$i\",\"label\":\"d\",\"host\":\"10.76.0.1\",\"port\":82,\"proto\":\"tcp\"},"; done
  echo "[${out%,}]"
}
printf '%-44s %8s %8s\n' "measurement ($ROUNDS rounds)" "min" "median"
run "health_check (anchor 1 answers, path MTU 1500)" '{"id":1,"cmd":"health_check","args":{}}'
run "vc_reachability 32 open" "{\"id\":1,\"cmd\":\"vc_reachability\",\"args\":{\"targets\":$(targets 32 0)}}"
run "vc_reachability 32 dropped + 32 open" "{\"id\":1,\"cmd\":\"vc_reachability\",\"args\":{\"targets\":$(targets 32 32)}}"
run "vc_reachability 64 dropped (two waves)" "{\"id\":1,\"cmd\":\"vc_reachability\",\"args\":{\"targets\":$(targets 0 64)}}"
run "vc_stun_probe 12 requests to coturn" '{"id":1,"cmd":"vc_stun_probe","args":{"servers":["10.76.0.1:3478"],"count":12}}'
run "vc_stun_probe 12 requests, silent server" '{"id":1,"cmd":"vc_stun_probe","args":{"servers":["10.76.0.1:9"],"count":12}}'
