#!/usr/bin/env bash
# Builds the UI and runs its unit tests, lint and format check with Debian 12's
# own nodejs and npm in a clean bookworm chroot, so that a UI tool dropping the
# oldest Node.js the project supports is seen at once. It also fails when a
# build or test tool in the lock file declares an engine range without this
# Node (the UI's own libraries run in the web view, not under Node, and are left
# out of that check). The source is seen through an overlay, so the chroot
# writes nothing into it. Needs root, Debian's mirror and npm's registry.
#   bookworm_node_test.sh [chroot dir]
# A chroot dir given is made once and kept for the next run; without one a
# fresh chroot is made and removed afterwards.
set -euo pipefail
cd "$(dirname "$0")/.."
src="$PWD"
[ "$(id -u)" -eq 0 ] || { echo "run as root (debootstrap, chroot, mount)"; exit 1; }
command -v debootstrap >/dev/null ||
  DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends debootstrap
keep=0
if [ -n "${1:-}" ]; then root="$(realpath -m "$1")"; keep=1; else root="$(mktemp -d /var/tmp/vx-bookworm.XXXXXX)"; fi
ov="$(mktemp -d /var/tmp/vx-bookworm-overlay.XXXXXX)"
cleanup() {
  for m in src dev/pts dev proc; do umount -l "$root/$m" 2>/dev/null || true; done
  rm -rf --one-file-system "$ov"
  [ $keep -eq 1 ] || rm -rf --one-file-system "$root"
}
trap cleanup EXIT

if [ ! -x "$root/usr/bin/apt-get" ]; then
  echo "debootstrap bookworm into $root"
  debootstrap --variant=minbase bookworm "$root" http://deb.debian.org/debian >"$ov/debootstrap.log" 2>&1 ||
    { tail -20 "$ov/debootstrap.log"; echo "FAIL: debootstrap"; exit 1; }
fi
grep -q '^VERSION_CODENAME=bookworm' "$root/etc/os-release" || { echo "FAIL: $root is not a bookworm system"; exit 1; }
mount -t proc proc "$root/proc"
mount --bind /dev "$root/dev"; mount --bind /dev/pts "$root/dev/pts"
mkdir -p "$ov/upper" "$ov/work" "$root/src"
mount -t overlay overlay -o "lowerdir=$src,upperdir=$ov/upper,workdir=$ov/work" "$root/src"
cp /etc/resolv.conf "$root/etc/resolv.conf" 2>/dev/null || true
# debootstrap writes no hosts file; the test runner looks up localhost.
[ -f "$root/etc/hosts" ] || printf '127.0.0.1 localhost\n::1 localhost\n' >"$root/etc/hosts"

# Authorities this machine adds to its own store (a proxy's, for instance) are
# trusted inside too, by the system and by Node.js.
mkdir -p "$root/usr/local/share/ca-certificates"
cp /usr/local/share/ca-certificates/*.crt "$root/usr/local/share/ca-certificates/" 2>/dev/null || true

in_root() {
  chroot "$root" env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin HOME=/root LANG=C.UTF-8 \
    NODE_EXTRA_CA_CERTS=/etc/ssl/certs/ca-certificates.crt "$@"
}
step() { echo "=== bookworm: $1"; }

step "Debian's nodejs and npm"
in_root sh -c 'DEBIAN_FRONTEND=noninteractive apt-get update -q &&
  DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends nodejs npm ca-certificates &&
  update-ca-certificates' \
  >"$ov/apt.log" 2>&1 || { tail -30 "$ov/apt.log"; echo "FAIL: apt-get install nodejs npm"; exit 1; }
in_root sh -c 'echo "node $(node --version), npm $(npm --version)"'

# What the host built stays out of sight: the chroot installs and builds its own.
rm -rf "$root/src/ui/node_modules" "$root/src/ui/dist" "$root/src/ui/.build"

step "UI build (scripts/ui.sh)"
in_root bash /src/scripts/ui.sh >"$ov/ui.log" 2>&1 || { tail -40 "$ov/ui.log"; echo "FAIL: UI build"; exit 1; }
grep -E 'EBADENGINE|built in' "$ov/ui.log" | sort -u | head -20 || true

step "engines of the build and test tools"
in_root sh -c 'cd /src/ui && node -e "
const semver = require(\"./node_modules/semver\");
const lock = require(\"./package-lock.json\");
const left = Object.entries(lock.packages).filter(([path, p]) =>
  path && p.dev && !p.optional && p.engines?.node && !semver.satisfies(process.version, p.engines.node));
for (const [path, p] of left) console.log(path.replace(/.*node_modules\//, \"\") + \"@\" + p.version + \" wants node \" + p.engines.node);
process.exit(left.length ? 1 : 0);
"' || { echo "FAIL: a build or test tool leaves out $(in_root node --version)"; exit 1; }

failed=0
step "unit tests"
in_root sh -c 'cd /src/ui && npx vitest run' >"$ov/vitest.log" 2>&1 || failed=1
sed -E 's/\x1b\[[0-9;]*m//g' "$ov/vitest.log" | grep -E '^ *(Test Files|Tests) |FAIL|Error' | head -30
[ $failed -eq 0 ] || echo "FAIL: unit tests"
for check in lint format:check; do
  step "$check"
  in_root sh -c "cd /src/ui && npm run --silent $check" || { echo "FAIL: $check"; failed=1; }
done
[ $failed -eq 0 ] || exit 1
echo "bookworm node test ok"
