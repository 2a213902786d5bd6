#!/usr/bin/env bash
# A real client under each flood of a hostile LAN: tftp-hpa with default
# settings asks for a 1,000-byte file every 3 s, ten tries of at most 10 s
# each, beside our server (under 1,024 descriptors) and beside in.tftpd as
# the reference, with no delay and with 150 ms each way. Floods from 5 s
# before: none; 2,500 requests a second each from a new forged address of
# 10.212.0.0/16 (raw packets); 200 addresses at 2,500 a second that
# acknowledge block 1 once; 100 addresses asking 40 a second in all;
# every third block acknowledged; nothing answered. Prints one row per
# cell with the command host's memory, descriptors and threads once the
# tries are over (and `soak` seconds more of flood). One cell at a time by
# default: cells at once share the cores, and in.tftpd forks for every
# request of a flood, starving whatever runs beside it. Needs root.
#   bash bench/devices/tftp_floods.sh [build-dir] [cells at once] [soak seconds]
set -euo pipefail
here=$(cd "$(dirname "$0")/../.." && pwd)
build=${1:-$here/build}
[ -x "$build/bin/vextorin-cmdhost" ] || { echo "build first: $build/bin/vextorin-cmdhost missing" >&2; exit 1; }
for p in tftp:tftp-hpa in.tftpd:tftpd-hpa nft:nftables; do
  command -v "${p%%:*}" >/dev/null ||
    DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends "${p#*:}" >/dev/null
done
exec python3 "$here/src/tftp/tests/lossy_link.py" --served --jobs "${2:-1}" --soak "${3:-0}" "$build"
