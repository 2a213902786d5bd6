#!/usr/bin/env bash
# Real tftp-hpa gets and puts of 16 and 64 KiB, two of each at once, over
# a link with 10 % and 30 % loss each way and 150 ms delay each way: our
# server under 1,024 and 256 descriptors, with no flood and with floods from
# 200 addresses at 2,500 requests a second (acknowledging block 1 once,
# every third block, or nothing), each started before and after the real
# clients, from forged addresses and from 100 addresses asking 40 a second;
# in.tftpd on the same link as the reference. Prints one row per cell, and
# each transfer that did not arrive whole (cmp). Needs root.
#   bash bench/devices/tftp_lossy.sh [build-dir] [cells at once]
set -euo pipefail
here=$(cd "$(dirname "$0")/../.." && pwd)
build=${1:-$here/build}
[ -x "$build/bin/vextorin-cmdhost" ] || { echo "build first: $build/bin/vextorin-cmdhost missing" >&2; exit 1; }
for p in tftp:tftp-hpa in.tftpd:tftpd-hpa nft:nftables; do
  command -v "${p%%:*}" >/dev/null ||
    DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends "${p#*:}" >/dev/null
done
exec python3 "$here/src/tftp/tests/lossy_link.py" --full --jobs "${2:-5}" "$build"
