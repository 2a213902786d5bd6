#!/usr/bin/env bash
# Builds from source in a clean Debian 13 (trixie) chroot as the test command
# does on Debian 12: its packages (scripts/deps.sh --tests), the UI, the C and
# C++ format check, the build with warnings as errors, then the unit tests.
# The source is seen through an overlay, so the chroot writes nothing into it.
# Needs root and Debian's mirror; takes a long while (debootstrap, packages,
# a full build), so it is not part of the test command.
#   trixie_build_test.sh [chroot dir]
# A chroot dir given is made once and kept for the next run; without one a
# fresh chroot is made and removed afterwards. JOBS sets the build's jobs.
set -euo pipefail
cd "$(dirname "$0")/.."
src="$PWD"
[ "$(id -u)" -eq 0 ] || { echo "run as root (debootstrap, chroot, mount)"; exit 1; }
command -v debootstrap >/dev/null ||
  DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends debootstrap
keep=0
if [ -n "${1:-}" ]; then root="$(realpath -m "$1")"; keep=1; else root="$(mktemp -d /var/tmp/vx-trixie.XXXXXX)"; fi
ov="$(mktemp -d /var/tmp/vx-trixie-overlay.XXXXXX)"
cleanup() {
  for m in src dev/pts dev sys proc; do umount -l "$root/$m" 2>/dev/null || true; done
  rm -rf --one-file-system "$ov"
  [ $keep -eq 1 ] || rm -rf --one-file-system "$root"
}
trap cleanup EXIT

if [ ! -x "$root/usr/bin/apt-get" ]; then
  echo "debootstrap trixie into $root"
  debootstrap --variant=minbase trixie "$root" http://deb.debian.org/debian >"$ov/debootstrap.log" 2>&1 ||
    { tail -20 "$ov/debootstrap.log"; echo "FAIL: debootstrap"; exit 1; }
fi
grep -q '^VERSION_CODENAME=trixie' "$root/etc/os-release" || { echo "FAIL: $root is not a trixie system"; exit 1; }
mount -t proc proc "$root/proc"; mount --bind /sys "$root/sys"
mount --bind /dev "$root/dev"; mount --bind /dev/pts "$root/dev/pts"
mkdir -p "$ov/upper" "$ov/work" "$root/src"
mount -t overlay overlay -o "lowerdir=$src,upperdir=$ov/upper,workdir=$ov/work" "$root/src"
cp /etc/resolv.conf "$root/etc/resolv.conf" 2>/dev/null || true

in_root() { chroot "$root" env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin HOME=/root LANG=C.UTF-8 "$@"; }
step() { echo "=== trixie: $1"; }

step "packages (deps.sh --tests)"
in_root bash /src/scripts/deps.sh --tests >"$ov/deps.log" 2>&1 || { tail -30 "$ov/deps.log"; echo "FAIL: deps.sh"; exit 1; }
in_root sh -c 'echo "gcc $(gcc -dumpversion), clang-format $(clang-format --version | grep -o "[0-9][0-9.]*" | head -1), node $(node --version)"'

step "UI build"
in_root bash /src/scripts/ui.sh >"$ov/ui.log" 2>&1 || { tail -30 "$ov/ui.log"; echo "FAIL: UI build"; exit 1; }

# A format difference is reported and the build still runs, so one run shows both.
failed=0
step "format check (C and C++)"
in_root bash /src/scripts/format.sh --check || { echo "FAIL: format check"; failed=1; }

step "build (Release, warnings are errors)"
in_root cmake -S /src -B /var/tmp/vx-build -G Ninja -DCMAKE_BUILD_TYPE=Release -DVX_TEST_SETTINGS=ON \
  -DVX_WERROR=ON >"$ov/configure.log" 2>&1 || { cat "$ov/configure.log"; echo "FAIL: configure"; exit 1; }
# Every failing file is shown, not only the first.
in_root cmake --build /var/tmp/vx-build -j "${JOBS:-$(nproc)}" -- -k 0 >"$ov/build.log" 2>&1 ||
  { grep -E '^FAILED|warning:|error:' "$ov/build.log" | sort -u | head -80; echo "FAIL: build"; exit 1; }

step "unit tests"
in_root sh -c "cd /var/tmp/vx-build && ctest -L unit --output-on-failure -j ${JOBS:-$(nproc)}" >"$ov/ctest.log" 2>&1 || true
grep -E 'tests passed|The following tests|Failed|\*\*\*' "$ov/ctest.log" | tail -30
grep -q '100% tests passed' "$ov/ctest.log" || { echo "FAIL: unit tests"; exit 1; }
[ $failed -eq 0 ] || exit 1
echo "trixie build test ok"
