#!/usr/bin/env bash
# Checks that the built programs carry the hardening flags: PIE, stack
# protector, fortified libc calls, full RELRO and immediate binding.
#   hardening_check.sh <bin dir>
# Control-flow protection is compiled in (-fcf-protection) but cannot show in
# the program's marking: Debian 12's C start files carry no CET note, so the
# linker leaves every program unmarked. The capture helper's one checked call,
# __memcpy_chk, is an indirect function, a symbol type the tool does not read,
# and its one other guarded call, read(), fills a local buffer of its own size,
# which the compiler proves in bounds and leaves unchecked. Branch protection is an
# arm64 feature; newer releases of the tool look for it on every architecture,
# so where the tool knows the option it is not asked for elsewhere.
set -euo pipefail
dir="${1:?bin dir}"
command -v hardening-check >/dev/null || { echo "hardening-check (devscripts) is missing"; exit 1; }
skip=(--nocfprotection)
# (--help exits non-zero: its text is read first.)
usage="$(hardening-check --help 2>&1 || true)"
if [ "$(uname -m)" != aarch64 ] && grep -q -- '--nobranchprotection' <<<"$usage"; then
  skip+=(--nobranchprotection)
fi
status=0
hardening-check "${skip[@]}" "$dir/vextorin-cmdhost" || status=1
[ ! -e "$dir/vextorin" ] || hardening-check "${skip[@]}" "$dir/vextorin" || status=1
hardening-check "${skip[@]}" --nofortify "$dir/vextorin-capture" || status=1
hardening-check "${skip[@]}" "$dir/vextorin-install-update" || status=1
exit $status
