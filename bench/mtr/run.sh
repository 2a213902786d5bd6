#!/usr/bin/env bash
# Our MTR beside Debian's mtr (mtr-tiny, run as a black box) on the same
# namespace path, with loss and delay on the middle hop. Prints one table.
# Usage: bench/mtr/run.sh [rounds] [protocol icmp|udp|tcp] [build dir] [runs]
# Runs alternate between the two tools; min and median of CPU per round, of
# the whole process and of the rounds after the second (no process start).
set -euo pipefail
ROUNDS=${1:-20}
PROTO=${2:-icmp}
HERE=$(cd "$(dirname "$0")" && pwd)
BUILD=${3:-$HERE/../../build}
RUNS=${4:-5}
HOST_BIN=$BUILD/bin/vextorin-cmdhost
[ -x "$HOST_BIN" ] || { echo "build the command host first ($HOST_BIN)"; exit 1; }
if ! command -v mtr >/dev/null; then
  DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends mtr-tiny >/dev/null
fi

. "$HERE/path.sh"
SUF=$$
trap 'path_down $SUF' EXIT
path_up $SUF

# 20 % of the time-exceeded messages r2 sends are dropped: loss at hop 2.
ip netns exec $R2 nft -f - <<NFT
table inet loss {
  chain out {
    type filter hook output priority 0;
    icmp type time-exceeded numgen random mod 100 < 20 drop
    icmpv6 type time-exceeded numgen random mod 100 < 20 drop
  }
}
NFT
# 10 ms on the way out of r2 towards r1 (its own replies and the return path).
DELAY="10 ms delay on r2"
if ! ip netns exec $R2 tc qdisc add dev b0 root netem delay 10ms 2>/dev/null; then
  DELAY="no delay (this kernel has no netem)"
fi

echo "path: client -> r1 -> r2 (20 % loss, $DELAY) -> target; $ROUNDS rounds, $PROTO"
python3 "$HERE/compare.py" "$C" "$HOST_BIN" 10.51.3.2 "$ROUNDS" "$PROTO" "$RUNS"
