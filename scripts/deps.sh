#!/usr/bin/env bash
# Installs the Debian packages the application needs to build and run; skips
# what is there. With --tests it adds what the test suites need (their peers,
# browser, fuzzing compiler). Servers brought in for the tests are never left
# enabled at boot or running: the tests start their own copies.
set -euo pipefail

# While packages install, no service may start: a policy-rc.d that refuses
# every start is put in place, but only where there is none. An existing one
# (container images ship their own) is the administrator's and is left as it
# is. $1 is the root folder ("" for the system's).
SUDO=""; [ "$(id -u)" -ne 0 ] && SUDO="sudo"
POLICY_RC_D_ADDED=""
policy_rc_d_take() {
  local f="$1/usr/sbin/policy-rc.d"
  # noclobber: created only when nothing (not even a dangling link) is there.
  if $SUDO sh -c 'set -C; printf "#!/bin/sh\nexit 101\n" > "$1"' sh "$f" 2>/dev/null; then
    POLICY_RC_D_ADDED="$f"
    $SUDO chmod 755 "$f"
  fi
}
# Removes the policy-rc.d only when policy_rc_d_take put it there.
policy_rc_d_restore() {
  [ -z "$POLICY_RC_D_ADDED" ] || $SUDO rm -f "$POLICY_RC_D_ADDED"
  POLICY_RC_D_ADDED=""
}
# Sourced (by its test): the functions only.
[[ "${BASH_SOURCE[0]}" == "$0" ]] || return 0

APP_PKGS=(
  build-essential cmake ninja-build pkg-config
  libasio-dev nlohmann-json3-dev libfmt-dev
  libwebkit2gtk-4.1-dev libgtk-3-dev libbrotli-dev libssl-dev libargon2-dev
  libsqlite3-dev libssh-dev libcurl4-openssl-dev libldns-dev libidn2-dev libmaxminddb-dev
  libsnmp-dev libpcap-dev libnl-3-dev libnl-route-3-dev libnl-genl-3-dev
  pkexec libcap2-bin iputils-ping traceroute iproute2 fonts-noto-cjk fonts-deva python3
  desktop-file-utils xdg-utils nodejs npm
  ca-certificates
)
# libclang-rt-dev follows the release's default clang (14 on Debian 12, 19 on
# Debian 13), so the fuzzing runtime always matches the installed compiler.
# llvm brings llvm-symbolizer, without which the sanitizers cannot name the
# C library's frames that their leak suppressions match.
# mold links the test builds' many programs in a fraction of ld's time.
# clang-format-19: the one formatter version the tree is checked with, on 12
# and 13 alike.
# appstream: validates the package's AppStream metadata.
# xdotool: real clicks, wheel turns and keys in the window tests.
# python3-gi, gir1.2-gtk-3.0: screenshots of the X screen in the window tests.
# libc-l10n: the C library's German texts, for the test that keeps error texts English.
# locales: the locale sources the language tests compile their own German,
# French and Chinese locales from (a minimal system has none).
TEST_PKGS=(
  libgtest-dev libgmock-dev mold
  clang clang-format-19 libclang-rt-dev llvm nftables socat procps psmisc
  xvfb xauth dbus-x11 x11-utils xdotool chromium
  openssh-server openssh-client snmpd snmp tftp-hpa tftpd-hpa curl bsdutils
  dnsmasq-base avahi-daemon lldpd coturn nsd openssl acl libc-l10n locales
  python3-argon2 python3-cryptography python3-gi gir1.2-gtk-3.0
  libmaxmind-db-writer-perl net-tools dbus-daemon devscripts appstream
  inetutils-telnetd inetutils-inetd inetutils-syslogd
)
# Packages of the test set that bring a server with them.
# The telnet daemon comes with a super-server and a log daemon: named here so
# that both are masked too.
SERVER_PKGS=(openssh-server snmpd tftpd-hpa avahi-daemon lldpd coturn nsd
  inetutils-telnetd inetutils-inetd inetutils-syslogd)

want=("${APP_PKGS[@]}")
tests=0
[ "${1:-}" = "--tests" ] && { tests=1; want+=("${TEST_PKGS[@]}"); }

installed() { dpkg-query -W -f='${Status}' "$1" 2>/dev/null | grep -q "install ok installed"; }

missing=()
for p in "${want[@]}"; do
  installed "$p" || missing+=("$p")
done
# nodejs/npm may come from elsewhere on some machines
if command -v node >/dev/null && command -v npm >/dev/null; then
  missing=("${missing[@]/nodejs}"); missing=("${missing[@]/npm}")
fi
clean=(); for p in "${missing[@]}"; do [ -n "$p" ] && clean+=("$p"); done
[ ${#clean[@]} -gt 0 ] || exit 0

# Nothing is done when the packages cannot be installed at all.
if [ -n "$SUDO" ] && ! command -v sudo >/dev/null; then
  echo "deps.sh: these packages are missing: ${clean[*]}" >&2
  echo "deps.sh: sudo is not installed; run this command as root, or install sudo and allow this user to use it." >&2
  exit 1
fi
echo "Installing: ${clean[*]}"
# sudo resets the environment: the setting goes on apt's own command line,
# so that no package stops the run with a question.
apt_get() { $SUDO env DEBIAN_FRONTEND=noninteractive apt-get "$@"; }
apt_get update -q
trap policy_rc_d_restore EXIT
policy_rc_d_take ""
apt_get install -y -q --no-install-recommends "${clean[@]}"

[ $tests -eq 1 ] || exit 0
# Each server this run brought: off at boot, stopped, and masked so that no
# socket or D-Bus activation starts it either; a server with only an init
# script is disabled through it. Works without a running systemd. The text
# says what was done to each.
for p in "${SERVER_PKGS[@]}"; do
  [[ " ${clean[*]} " == *" $p "* ]] || continue
  masked=(); unmasked=(); disabled=()
  units=$(dpkg -L "$p" 2>/dev/null | grep -E '^/(usr/)?lib/systemd/system/[^/]+\.(service|socket)$' | xargs -r -n1 basename || true)
  for u in $units; do
    $SUDO systemctl stop "$u" >/dev/null 2>&1 || true
    $SUDO systemctl disable "$u" >/dev/null 2>&1 || true
    if $SUDO systemctl mask "$u" >/dev/null 2>&1; then masked+=("$u"); else unmasked+=("$u"); fi
  done
  for s in $(dpkg -L "$p" 2>/dev/null | grep -E '^/etc/init\.d/' | xargs -r -n1 basename || true); do
    if $SUDO update-rc.d "$s" disable >/dev/null 2>&1; then disabled+=("$s"); fi
    $SUDO /etc/init.d/"$s" stop >/dev/null 2>&1 || true
  done
  did=()
  [ ${#masked[@]} -eq 0 ] || did+=("service ${masked[*]} stopped, disabled and masked (systemctl unmask to use it)")
  [ ${#unmasked[@]} -eq 0 ] || did+=("service ${unmasked[*]} could not be masked")
  [ ${#disabled[@]} -eq 0 ] || did+=("init script ${disabled[*]} stopped and disabled through update-rc.d (update-rc.d <name> enable to use it)")
  [ ${#did[@]} -gt 0 ] || did+=("it has no service unit or init script to disable")
  msg="${did[0]}"; for d in "${did[@]:1}"; do msg+="; $d"; done
  echo "deps.sh: $p is installed for the tests only: $msg."
done
