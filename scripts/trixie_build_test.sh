#!/usr/bin/env bash
# Runs the whole test command (scripts/test.sh) from source in a clean Debian
# 13 (trixie) chroot, as on Debian 12, with /tmp on a tmpfs as a new trixie
# system has it. The source is seen through an overlay, so the chroot writes
# nothing into it. Needs root and Debian's mirror; takes a long while
# (debootstrap, packages, two full builds), so it is not part of the test
# command.
#   trixie_build_test.sh [chroot dir]
# A chroot dir given is made once and kept for the next run; without one a
# fresh chroot is made and removed afterwards. JOBS sets the jobs of the
# builds and test runs (the test command's nproc); LOG_DIR keeps the logs
# (default: a new folder under /var/tmp, named at the end).
set -euo pipefail
cd "$(dirname "$0")/.."
src="$PWD"
[ "$(id -u)" -eq 0 ] || { echo "run as root (debootstrap, chroot, mount)"; exit 1; }
command -v debootstrap >/dev/null ||
  DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends debootstrap
keep=0
if [ -n "${1:-}" ]; then root="$(realpath -m "$1")"; keep=1; else root="$(mktemp -d /var/tmp/vx-trixie.XXXXXX)"; fi
ov="$(mktemp -d /var/tmp/vx-trixie-overlay.XXXXXX)"
logs="${LOG_DIR:-$(mktemp -d /var/tmp/vx-trixie-logs.XXXXXX)}"
mkdir -p "$logs"
jobs="${JOBS:-$(nproc)}"
cleanup() {
  for m in src tmp dev/pts dev sys proc; do umount -l "$root/$m" 2>/dev/null || true; done
  umount -l "$root" 2>/dev/null || true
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
# The chroot's / is every user's, as a system's is: mktemp makes its folder
# 0700 and debootstrap keeps the mode it finds, and tests that run as another
# user could then reach nothing (setpriv exits 127).
chmod 0755 "$root" 2>/dev/null || true
mode="$(stat -c %a "$root")"
[ "$mode" = 755 ] || { echo "FAIL: the chroot's root $root has mode $mode and cannot be given 0755; give a folder root may change"; exit 1; }
echo "chroot root $root: mode 0755"
# The chroot's / is a mount point of its own, as a system's is: tests that
# make a private mount namespace (unshare -m) need one.
mount --bind "$root" "$root"
mount -t proc proc "$root/proc"; mount --bind /sys "$root/sys"
mount -t tmpfs -o mode=1777 tmpfs "$root/tmp"
mount --bind /dev "$root/dev"; mount --bind /dev/pts "$root/dev/pts"
mkdir -p "$ov/upper" "$ov/work" "$root/src"
# The overlay's top folder takes its mode from the upper layer, whatever the
# umask: /src too is open to the tests that run as another user.
chmod 0755 "$ov/upper"
mount -t overlay overlay -o "lowerdir=$src,upperdir=$ov/upper,workdir=$ov/work" "$root/src"
cp /etc/resolv.conf "$root/etc/resolv.conf" 2>/dev/null || true

in_root() { chroot "$root" env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin HOME=/root LANG=C.UTF-8 "$@"; }
step() { echo "=== trixie: $1"; }

# As on a machine that cloned the source: git (the build's version comes
# from the history), and the certificate authorities the host trusts beyond
# Debian's (a proxy's own, for npm's registry).
step "git and certificate authorities"
in_root sh -c 'apt-get update -q && DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends git ca-certificates' \
  >"$logs/git.log" 2>&1 || { tail -30 "$logs/git.log"; echo "FAIL: installing git"; exit 1; }
if compgen -G "/usr/local/share/ca-certificates/*.crt" >/dev/null; then
  cp /usr/local/share/ca-certificates/*.crt "$root/usr/local/share/ca-certificates/"
  in_root update-ca-certificates >>"$logs/git.log" 2>&1
fi
in_root git config --global --add safe.directory /src

step "packages (deps.sh --tests)"
in_root bash /src/scripts/deps.sh --tests >"$logs/deps.log" 2>&1 || { tail -30 "$logs/deps.log"; echo "FAIL: deps.sh"; exit 1; }
in_root sh -c 'echo "gcc $(gcc -dumpversion), clang-format $(clang-format-19 --version | grep -o "[0-9][0-9.]*" | head -1), node $(node --version), $(ssh -V 2>&1)"'

# The test command as the README gives it; nproc (and so its jobs) follows
# OMP_NUM_THREADS.
step "test command (scripts/test.sh, $jobs jobs, logs in $logs)"
set +e
in_root OMP_NUM_THREADS="$jobs" NODE_EXTRA_CA_CERTS=/etc/ssl/certs/ca-certificates.crt \
  bash -c 'cd /src && bash scripts/test.sh' >"$logs/test.log" 2>&1
rc=$?
set -e
for f in build-ci/main.ctest.log build-ci/asan.ctest.log build-ci/ui-unit.log build-ci/ui-e2e.log build-ci/format.log; do
  [ ! -f "$ov/upper/$f" ] || cp "$ov/upper/$f" "$logs/"
done
grep -E '^=== |tests passed|The following tests|\*\*\*Failed|\(Failed\)|^FAIL|Not formatted|error:' "$logs/test.log" | tail -60
summary="$(grep -E '^[0-9]+ passed, [0-9]+ failed(, [0-9]+ skipped)?$' "$logs/test.log" | tail -1)"
echo "test command on trixie: ${summary:-no summary line} (exit $rc; logs in $logs)"
[ "$rc" -eq 0 ] && [ -n "$summary" ] || { echo "FAIL: test command"; exit 1; }
echo "trixie build test ok"
