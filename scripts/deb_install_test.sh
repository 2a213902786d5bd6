#!/usr/bin/env bash
# Checks the .deb as Debian would: lintian (fails on an error or any warning
# about modes or owners), every folder 0755 and every file 0644 or, under bin
# and libexec, 0755; the -dbgsym package holds the debug file of each program
# by its build id; the desktop entry and the AppStream metadata validated;
# then installs the .deb into a clean chroot of each release it is for (built
# on Debian 12: Debian 12, bookworm, and Debian 13, trixie; built on 13, its
# version ending in "+deb13": Debian 13 alone): without
# its recommended packages it installs and answers --version; with them, the
# files, libraries, recommended programs and fonts are in place, a fresh
# install grants no capability, the capture helper's capabilities are kept
# over an upgrade and a reinstall, the installed program starts (under Xvfb,
# inside a network namespace with loopback only) and a purge leaves nothing.
# The capture helper is root:vextorin-capture 0750, so only its group runs it
# (and a member of the group can); the root update step and its polkit action
# are in place.
# Needs root and the network for Debian's mirror; takes several minutes per
# release, so it is not part of the test command.
#   deb_install_test.sh [path/to/vextorin_*.deb]
# Without a path it builds the package under umask 077, so that the modes
# checked are the ones the package sets, not the builder's. The -dbgsym
# package is looked for beside the .deb.
# SUITES picks the releases (default: those the package is for).
set -euo pipefail
cd "$(dirname "$0")/.."
[ "$(id -u)" -eq 0 ] || { echo "run as root (debootstrap, chroot)"; exit 1; }
deb="${1:-}"
[ -n "$deb" ] || deb="$( (umask 077 && bash scripts/package.sh) | head -1)"
deb="$(realpath "$deb")"
version="$(dpkg-deb -f "$deb" Version)"
dbgdeb="$(dirname "$deb")/vextorin-dbgsym_${version}_$(dpkg-deb -f "$deb" Architecture).deb"
# The system it was built for, when not Debian 12 ("+deb13" ends the
# version); the program's own version is the package's without it.
built_for="${version##*+}"
[ "$built_for" != "$version" ] && [[ "$built_for" != git* ]] || built_for=""
program_version="${version%+"$built_for"}"
case "$built_for" in
  "") suites="bookworm trixie" ;;
  deb13) suites="trixie" ;;
  *) echo "FAIL: $version is built for $built_for, a system this check has no chroot for"; exit 1 ;;
esac
suites="${SUITES:-$suites}"
need=()
for t in debootstrap:debootstrap lintian:lintian desktop-file-validate:desktop-file-utils appstreamcli:appstream; do
  command -v "${t%%:*}" >/dev/null || need+=("${t#*:}")
done
[ ${#need[@]} -eq 0 ] || DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends "${need[@]}"
work="$(mktemp -d /var/tmp/vx-deb-test.XXXXXX)"
root=""
cleanup() {
  if [ -n "$root" ]; then
    for m in proc sys dev/pts dev; do umount -l "$root/$m" 2>/dev/null || true; done
  fi
  rm -rf --one-file-system "$work"
}
trap cleanup EXIT

echo "lintian:"
lintian --fail-on error --display-level ">=pedantic" "$deb" | tee "$work/lintian.log" ||
  { echo "FAIL: lintian reports an error"; exit 1; }
if grep -E '^[EW]: [^ ]+ [^ ]*: [^ ]*(perm|owner|world-|setuid|setgid)' "$work/lintian.log"; then
  echo "FAIL: lintian warns about modes or owners"; exit 1
fi
# Modes and owners as the package means them, whatever umask built it.
bad="$(dpkg-deb -c "$deb" | awk '{ p = $6; sub(/^\.\//, "", p)
  if ($2 != "root/root") print "owner", $2, p
  else if ($1 ~ /^d/) { if ($1 != "drwxr-xr-x") print $1, p }
  else if ($1 ~ /^l/) { }
  else if (p ~ /^usr\/(bin|libexec)\//) { if ($1 != "-rwxr-xr-x") print $1, p }
  else if ($1 != "-rw-r--r--") print $1, p }')"
[ -z "$bad" ] || { echo "$bad"; echo "FAIL: modes or owners in the package"; exit 1; }
mkdir -p "$work/x"; dpkg-deb -x "$deb" "$work/x"
# The manual page is dated as the package and lists every file the package
# and the program keep outside the user's data folder.
man="$(zcat "$work/x/usr/share/man/man1/vextorin.1.gz")"
th="$(head -1 <<<"$man")"
[[ "$th" =~ ^\.TH\ VEXTORIN\ 1\ \"[0-9]{4}-[0-9]{2}-[0-9]{2}\"\ \"Vextorin\ $(sed 's/[.+]/\\&/g' <<<"$program_version")\" ]] ||
  { echo "FAIL: the manual page's title line is $th"; exit 1; }
for f in $(cd "$work/x" && find usr/libexec -type f) var/cache/vextorin var/lib/vextorin/capture-caps; do
  grep -qF -- "/$(sed 's/-/\\-/g' <<<"$f")" <<<"$man" || { echo "FAIL: the manual page does not name /$f"; exit 1; }
done
# The debug symbols: one file per program, named by and carrying its build id.
[ -f "$dbgdeb" ] || { echo "FAIL: no $dbgdeb"; exit 1; }
mkdir -p "$work/dbg"; dpkg-deb -x "$dbgdeb" "$work/dbg"
build_id() { readelf --notes "$1" 2>/dev/null | sed -n 's/^ *Build ID: //p'; }
ids=""
for f in "$work/x/usr/bin/vextorin" "$work/x/usr/libexec/vextorin/"*; do
  id="$(build_id "$f")"; [ -n "$id" ] || { echo "FAIL: $f has no build id"; exit 1; }
  d="$work/dbg/usr/lib/debug/.build-id/${id:0:2}/${id:2}.debug"
  [ -f "$d" ] && [ "$(build_id "$d")" = "$id" ] || { echo "FAIL: no debug file for ${f#"$work/x"} ($id)"; exit 1; }
  # objdump, not readelf: readelf reports a debug file's missing interpreter as an error.
  objdump -h "$d" | grep -q '\.debug_info' || { echo "FAIL: $d holds no debug information"; exit 1; }
  ids="$ids $id"
done
[ "$(tr ' ' '\n' <<<"$ids" | sed '/^$/d' | sort | tr '\n' ' ' | sed 's/ $//')" = "$(dpkg-deb -f "$dbgdeb" Build-Ids)" ] ||
  { echo "FAIL: Build-Ids of $(basename "$dbgdeb") are not the programs'"; exit 1; }
echo "debug symbols: $(basename "$dbgdeb") matches the build ids$ids"
# Clean means no hint either (two main categories are only a hint).
out="$(desktop-file-validate "$work/x/usr/share/applications/ai.gorvel.xuqa.desktop" 2>&1)" && [ -z "$out" ] ||
  { echo "$out"; echo "FAIL: desktop entry"; exit 1; }
appstreamcli validate --no-net --pedantic "$work/x/usr/share/metainfo/ai.gorvel.xuqa.metainfo.xml" ||
  { echo "FAIL: AppStream metadata"; exit 1; }
# An earlier release without the maintainer scripts and with the capture
# helper in /usr/bin, to upgrade from.
dpkg-deb -R "$deb" "$work/x/old"
rm -f "$work/x/old/DEBIAN/"{preinst,prerm,postinst,postrm}
mv "$work/x/old/usr/libexec/vextorin/vextorin-capture" "$work/x/old/usr/bin/"
sed -i 's/^Depends: adduser, /Depends: /' "$work/x/old/DEBIAN/control"
sed -i 's/^Version: .*/Version: 0.0.1/' "$work/x/old/DEBIAN/control"
dpkg-deb -b "$work/x/old" "$work/x/vextorin_0.0.1_amd64.deb" >/dev/null
name="$(basename "$deb")"

in_suite() {  # one release: debootstrap, then every install check
  suite="$1"
  echo "=== $suite"
  root="$work/$suite"
  debootstrap --variant=minbase "$suite" "$root" http://deb.debian.org/debian >"$work/$suite.log" 2>&1 ||
    { tail -20 "$work/$suite.log"; echo "FAIL: debootstrap $suite"; exit 1; }
  mount -t proc proc "$root/proc"; mount --bind /sys "$root/sys"
  mount --bind /dev "$root/dev"; mount --bind /dev/pts "$root/dev/pts"
  cp "$deb" "$root/tmp/"
  cp "$work/x/vextorin_0.0.1_amd64.deb" "$root/tmp/old.deb"
  printf '#!/bin/sh\nexit 101\n' >"$root/usr/sbin/policy-rc.d"; chmod +x "$root/usr/sbin/policy-rc.d"
  apt_in() {  # apt-get arguments, run in the chroot (recommended packages too, as a user's apt does)
    chroot "$root" env DEBIAN_FRONTEND=noninteractive apt-get "$@" >"$root/tmp/install.log" 2>&1 ||
      { tail -30 "$root/tmp/install.log"; echo "FAIL: apt-get $*"; exit 1; }
  }
  helper=/usr/libexec/vextorin/vextorin-capture
  caps() { chroot "$root" getcap "$helper" | sed -n 's/^[^ ]* //p'; }
  # Owner, group and mode of the helper; the group is a system group.
  check_helper_access() {
    local got; got="$(chroot "$root" stat -c '%U:%G %a' "$helper")"
    [ "$got" = "root:vextorin-capture 750" ] || { echo "FAIL: the capture helper is $got ($1)"; exit 1; }
    local gid; gid="$(chroot "$root" getent group vextorin-capture | cut -d: -f3)"
    [ -n "$gid" ] && [ "$gid" -lt 1000 ] || { echo "FAIL: vextorin-capture is not a system group ($1)"; exit 1; }
    [ ! -e "$root/usr/bin/vextorin-capture" ] || { echo "FAIL: /usr/bin/vextorin-capture left ($1)"; exit 1; }
    # Outside the group it does not even start (the shell holds no capability
    # of setpriv's when it starts the helper).
    local err; err="$(chroot "$root" timeout 5 setpriv --reuid=65534 --regid=65534 --clear-groups sh -c "exec $helper lo" 2>&1 >/dev/null)" || true
    case "$err" in *"Permission denied"*) ;; *) echo "FAIL: a user outside the group ran the capture helper ($1): $err"; exit 1 ;; esac
    # A member of the group runs it (it answers its usage), through every
    # folder above it.
    local rc=0
    err="$(chroot "$root" timeout 5 setpriv --reuid=65534 --regid=65534 --groups="$gid" "$helper" 2>&1 >/dev/null)" || rc=$?
    case "$rc:$err" in 126:* | 127:* | *"Permission denied"*) echo "FAIL: a member of the group cannot run the capture helper ($1): $rc $err"; exit 1 ;; esac
  }
  apt_in update -q
  # Without the recommended packages: Depends alone resolve and the program runs.
  apt_in install -y -q --no-install-recommends "/tmp/$name"
  out="$(chroot "$root" vextorin --version 2>&1)" || { echo "$out"; echo "FAIL: vextorin --version on $suite"; exit 1; }
  [ "$out" = "vextorin $program_version" ] || { echo "FAIL: --version printed '$out'"; exit 1; }
  echo "$suite: installs without its recommended packages; $out"
  apt_in purge -y -q vextorin
  apt_in install -y -q /tmp/old.deb xvfb xauth dbus-daemon

  # What "fix permissions" grants survives an upgrade (from a release without
  # the scripts), then a reinstall; a fresh install grants nothing.
  granted=cap_net_admin,cap_net_raw=ep
  chroot "$root" setcap cap_net_raw,cap_net_admin+ep /usr/bin/vextorin-capture
  apt_in install -y -q "/tmp/$name"
  [ "$(caps)" = "$granted" ] || { echo "FAIL: capabilities after the upgrade: '$(caps)'"; exit 1; }
  check_helper_access "after the upgrade"
  apt_in install -y -q --reinstall "/tmp/$name"
  [ "$(caps)" = "$granted" ] || { echo "FAIL: capabilities after a reinstall: '$(caps)'"; exit 1; }
  check_helper_access "after a reinstall"
  # What the root update step keeps goes with a purge.
  mkdir -p "$root/var/cache/vextorin/install.test"
  apt_in purge -y -q vextorin
  [ ! -e "$root/var/cache/vextorin" ] || { echo "FAIL: /var/cache/vextorin left behind by the purge"; exit 1; }
  if chroot "$root" dpkg-statoverride --list "$helper" >/dev/null; then echo "FAIL: statoverride left by purge"; exit 1; fi
  apt_in install -y -q "/tmp/$name"
  [ -z "$(caps)" ] || { echo "FAIL: a fresh install grants '$(caps)'"; exit 1; }
  check_helper_access "after a fresh install"
  [ ! -e "$root/var/lib/vextorin" ] || { echo "FAIL: /var/lib/vextorin left behind"; exit 1; }
  echo "$suite: capabilities kept over an upgrade and a reinstall; none on a fresh install"

  echo "$suite: installed $(chroot "$root" dpkg-query -W -f='${Package} ${Version}' vextorin)"
  for f in /usr/bin/vextorin "$helper" /usr/libexec/vextorin/vextorin-install-update \
         /usr/share/polkit-1/actions/app.vextorin.install-update.policy /usr/share/applications/ai.gorvel.xuqa.desktop \
         /usr/share/metainfo/ai.gorvel.xuqa.metainfo.xml /usr/share/icons/hicolor/scalable/apps/vextorin.svg \
         /usr/share/doc/vextorin/copyright /usr/share/doc/vextorin/changelog.gz /usr/share/man/man1/vextorin.1.gz; do
    [ -e "$root$f" ] || { echo "FAIL: $f missing"; exit 1; }
  done
  # What the tools call comes with the recommended packages.
  for p in ping traceroute ip setcap pkexec; do
    chroot "$root" sh -c "command -v $p" >/dev/null || { echo "FAIL: $p not installed"; exit 1; }
  done
  # Chinese and Hindi texts have a font to fall back on.
  for script in CJK Devanagari; do
    [ -n "$(find "$root/usr/share/fonts" -iname "*$script*" -print -quit)" ] || { echo "FAIL: no $script font installed"; exit 1; }
  done
  # The small Devanagari package is the one apt picks, not fonts-noto-core.
  chroot "$root" dpkg-query -W -f='${Status}\n' fonts-deva 2>/dev/null | grep -q "install ok installed" ||
    { echo "FAIL: fonts-deva not installed on $suite"; exit 1; }
  ! chroot "$root" dpkg-query -W -f='${Status}\n' fonts-noto-core 2>/dev/null | grep -q "install ok installed" ||
    { echo "FAIL: fonts-noto-core was installed on $suite"; exit 1; }
  if chroot "$root" ldd /usr/bin/vextorin "$helper" | grep -q "not found"; then
    echo "FAIL: unresolved libraries"; exit 1
  fi
  # The window must come up and keep running: still alive when timeout ends it.
  set +e
  unshare -n chroot "$root" sh -c 'ip link set lo up 2>/dev/null; export HOME=/root XDG_RUNTIME_DIR=/tmp/rt LIBGL_ALWAYS_SOFTWARE=1 NO_AT_BRIDGE=1;
  mkdir -p -m 700 /tmp/rt; timeout 20 xvfb-run -a dbus-run-session -- timeout 12 vextorin' >"$root/tmp/run.log" 2>&1
  rc=$?
  set -e
  if [ $rc -ne 124 ]; then cat "$root/tmp/run.log"; echo "FAIL: the installed program ended early on $suite (status $rc)"; exit 1; fi
  [ -d "$root/root/.local/share/ai.gorvel.xuqa/webkit" ] || { cat "$root/tmp/run.log"; echo "FAIL: the window did not start its web view"; exit 1; }
  apt_in purge -y -q vextorin
  for f in /usr/bin/vextorin /usr/share/doc/vextorin /var/lib/vextorin /usr/libexec/vextorin; do
    [ ! -e "$root$f" ] || { echo "FAIL: $f left after purge on $suite"; exit 1; }
  done
  echo "$suite: the window starts; a purge leaves nothing"
  for m in proc sys dev/pts dev; do umount -l "$root/$m" 2>/dev/null || true; done
  rm -rf --one-file-system "$root"; root=""
  echo "$suite: ok"
}

for suite in $suites; do in_suite "$suite"; done
echo "deb install test ok: $name ($suites)"
