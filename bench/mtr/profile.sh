#!/usr/bin/env bash
# Where our MTR's CPU goes: instruction counts under callgrind on the same
# namespace path as run.sh, process start apart from the rounds.
# Usage: bench/mtr/profile.sh [short rounds] [full rounds] [icmp|udp|tcp] [build dir] [out dir]
set -euo pipefail
SHORT=${1:-2}
FULL=${2:-22}
PROTO=${3:-icmp}
HERE=$(cd "$(dirname "$0")" && pwd)
BUILD=${4:-$HERE/../../build}
OUT=${5:-$(mktemp -d)}
HOST_BIN=$BUILD/bin/vextorin-cmdhost
[ -x "$HOST_BIN" ] || { echo "build the command host first ($HOST_BIN)"; exit 1; }
command -v valgrind >/dev/null || DEBIAN_FRONTEND=noninteractive apt-get install -y -q valgrind >/dev/null

. "$HERE/path.sh"
SUF=p$$
trap 'path_down $SUF' EXIT
path_up $SUF
python3 "$HERE/profile.py" "$C" "$HOST_BIN" 10.51.3.2 "$SHORT" "$FULL" "$PROTO" "$OUT"
echo "callgrind files: $OUT"
