#!/usr/bin/env bash
# Installs the .deb into a clean Debian 12 chroot and starts the installed
# program there (under Xvfb, inside a network namespace with loopback only).
# Needs root and the network for Debian's mirror; takes several minutes, so
# it is not part of the test command.
#   deb_install_test.sh [path/to/vextorin_*.deb]    (default: build it)
set -euo pipefail
cd "$(dirname "$0")/.."
[ "$(id -u)" -eq 0 ] || { echo "run as root (debootstrap, chroot)"; exit 1; }
deb="${1:-}"
[ -n "$deb" ] || deb="$(bash scripts/package.sh | tail -1)"
deb="$(realpath "$deb")"
command -v debootstrap >/dev/null || DEBIAN_FRONTEND=noninteractive apt-get install -y -q debootstrap
root="$(mktemp -d /var/tmp/vx-deb-chroot.XXXXXX)"
cleanup() {
  for m in proc sys dev/pts dev; do umount -l "$root/$m" 2>/dev/null || true; done
  rm -rf --one-file-system "$root"
}
trap cleanup EXIT
debootstrap --variant=minbase bookworm "$root" http://deb.debian.org/debian >"$root.log" 2>&1 ||
  { tail -20 "$root.log"; echo "FAIL: debootstrap"; exit 1; }
rm -f "$root.log"
mount -t proc proc "$root/proc"; mount --bind /sys "$root/sys"
mount --bind /dev "$root/dev"; mount --bind /dev/pts "$root/dev/pts"
cp "$deb" "$root/tmp/"
name="$(basename "$deb")"
printf '#!/bin/sh\nexit 101\n' >"$root/usr/sbin/policy-rc.d"; chmod +x "$root/usr/sbin/policy-rc.d"
chroot "$root" env DEBIAN_FRONTEND=noninteractive sh -c \
  "apt-get update -q && apt-get install -y -q /tmp/$name xvfb xauth dbus-daemon >/tmp/install.log 2>&1" ||
  { tail -30 "$root/tmp/install.log"; echo "FAIL: dpkg/apt install"; exit 1; }
echo "installed: $(chroot "$root" dpkg-query -W -f='${Package} ${Version}' vextorin)"
for f in /usr/bin/vextorin /usr/bin/vextorin-capture /usr/share/applications/ai.gorvel.xuqa.desktop \
         /usr/share/metainfo/ai.gorvel.xuqa.metainfo.xml /usr/share/icons/hicolor/scalable/apps/vextorin.svg; do
  [ -e "$root$f" ] || { echo "FAIL: $f missing"; exit 1; }
done
if chroot "$root" ldd /usr/bin/vextorin /usr/bin/vextorin-capture | grep -q "not found"; then
  echo "FAIL: unresolved libraries"; exit 1
fi
# The window must come up and keep running: still alive when timeout ends it.
set +e
unshare -n chroot "$root" sh -c 'ip link set lo up 2>/dev/null; export HOME=/root XDG_RUNTIME_DIR=/tmp/rt LIBGL_ALWAYS_SOFTWARE=1 NO_AT_BRIDGE=1;
  mkdir -p -m 700 /tmp/rt; timeout 20 xvfb-run -a dbus-run-session -- timeout 12 vextorin' >"$root/tmp/run.log" 2>&1
rc=$?
set -e
if [ $rc -ne 124 ]; then cat "$root/tmp/run.log"; echo "FAIL: the installed program ended early (status $rc)"; exit 1; fi
[ -d "$root/root/.local/share/ai.gorvel.xuqa/webkit" ] || { cat "$root/tmp/run.log"; echo "FAIL: the window did not start its web view"; exit 1; }
echo "deb install test ok: $name"
