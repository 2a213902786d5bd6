#!/usr/bin/env bash
# Installs the Debian packages the application needs to build and run; skips
# what is there. With --tests it adds what the test suites need (their peers,
# browser, fuzzing compiler). Servers brought in for the tests are never left
# enabled at boot or running: the tests start their own copies. It takes
# nothing away: where apt would remove or downgrade a package the machine has,
# it stops before installing and names the package that would bring that.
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
# openbox: a window manager for the window tests, so that focus comes and goes
# as on a desktop.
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
  inetutils-telnetd openbox
)
# Packages of the test set that bring a server with them. The telnet daemon
# needs a super-server and a log daemon: not asked for by name, so that apt
# keeps the ones the machine has (rsyslog, openbsd-inetd...) and brings
# inetutils' only where there is none; those are masked too.
SERVER_PKGS=(openssh-server snmpd tftpd-hpa avahi-daemon lldpd coturn nsd
  inetutils-telnetd inetutils-inetd inetutils-syslogd)

want=("${APP_PKGS[@]}")
tests=0
[ "${1:-}" = "--tests" ] && { tests=1; want+=("${TEST_PKGS[@]}"); }

# Of the packages named, those installed (held ones too); with --had, those
# in any state but absent (a package half installed or half removed is the
# machine's too). dpkg is asked once for them all.
installed() {
  local had=0; [ "$1" != --had ] || { had=1; shift; }
  dpkg-query -W -f='${Status}|${Package}\n' "$@" 2>/dev/null |
    awk -F'|' -v had=$had '$1 ~ / ok installed$/ || (had && $1 !~ / (not-installed|config-files)$/) { print $2 }' || true
}
# Names that an installed package provides stand for it (dnsmasq-base-lua
# provides dnsmasq-base): asking for the name would replace that package.
provided=" $(dpkg-query -W -f='${db:Status-Abbrev}|${Provides}\n' 2>/dev/null |
  awk -F'|' '$1 ~ /^ii/ { n = split($2, a, /, */); for (i = 1; i <= n; i++) { sub(/ .*/, "", a[i]); printf "%s ", a[i] } }' || true) "

there=" $(installed "${want[@]}" | tr '\n' ' ') "
missing=()
for p in "${want[@]}"; do
  [[ "$there" == *" $p "* || "$provided" == *" $p "* ]] || missing+=("$p")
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
work="$(mktemp -d)"
trap 'policy_rc_d_restore; rm -rf "$work"' EXIT

# sudo resets the environment: the settings go on apt's own command line, so
# that no package stops the run with a question, and apt speaks English,
# which the lock watch below reads. No package is ever removed as unused.
apt_get() {
  $SUDO env LC_ALL=C DEBIAN_FRONTEND=noninteractive apt-get -o APT::Get::AutomaticRemove=false "$@"
}

# A package manager already at work (an unattended upgrade in a new machine's
# first hour) is waited for, up to LOCK_WAIT seconds from here: apt waits for
# dpkg's lock itself (DPkg::Lock::Timeout); the package lists' lock, which
# that setting does not cover (apt 2.6), is waited for by trying again.
LOCK_WAIT=1200
lock_until=$((SECONDS + LOCK_WAIT))
# Passes apt's output on, but its lock complaints only as one line of ours
# per wait; they are kept in $work/locked for the text of a last failure.
lock_watch() {
  local l lock who
  while IFS= read -r l; do
    case "$l" in
      *"Could not get lock"* | *"Unable to lock"* | "Waiting for cache lock"*)
        if [ ! -s "$work/said" ]; then
          lock="a lock apt needs"; who=""
          [[ "$l" =~ Could\ not\ get\ lock\ ([^ ]+)\. ]] && lock="${BASH_REMATCH[1]}"
          [[ "$l" =~ held\ by\ process\ ([0-9]+)\ \(([^\)]*)\) ]] && who=" (process ${BASH_REMATCH[1]}, ${BASH_REMATCH[2]})"
          echo "deps.sh: another package manager$who holds $lock; waiting up to $((lock_until - SECONDS)) s"
          echo 1 >"$work/said"
        fi
        [[ "$l" != E:* ]] || printf '%s\n' "$l" >>"$work/locked"
        ;;
      *) printf '%s\n' "$l" ;;
    esac
  done
}
apt_waiting() {
  local rc left
  : >"$work/said"
  while :; do
    : >"$work/locked"
    left=$((lock_until - SECONDS)); [ $left -gt 0 ] || left=0
    rc=0
    apt_get -o DPkg::Lock::Timeout=$left "$@" 2>&1 | lock_watch || rc=$?
    [ $rc -ne 0 ] && [ -s "$work/locked" ] && [ $SECONDS -lt $lock_until ] || break
    sleep 3
  done
  if [ $rc -ne 0 ] && [ -s "$work/locked" ]; then
    cat "$work/locked" >&2
    echo "deps.sh: another package manager still held the lock after $LOCK_WAIT s; nothing was installed. Run this again once it has finished." >&2
  fi
  return $rc
}

# What apt would do, asked before it does it (a simulation takes no lock).
simulate() { LC_ALL=C apt-get -s -q -o APT::Get::AutomaticRemove=false install --no-install-recommends "$@" 2>&1; }
# What a simulation would take from the machine, on one line: packages
# removed (a conflict, or a replacement) and packages downgraded. Upgrades a
# new package needs are apt's ordinary way and pass.
harm() {
  local op name old new taken=()
  while read -r op name old new _; do
    case "$op" in
      Remv) taken+=("remove $name") ;;
      Inst)
        [[ "$old" == \[*\] && "$new" == \(* ]] || continue
        old="${old:1:-1}"; new="${new:1}"
        dpkg --compare-versions "$new" lt "$old" && taken+=("downgrade $name from $old to $new")
        ;;
    esac
  done
  [ ${#taken[@]} -gt 0 ] || return 0
  local line="${taken[0]}" t
  for t in "${taken[@]:1}"; do line+=", $t"; done
  echo "$line"
}
# Which of the packages bring it: halves are simulated until single packages
# are left; a harm only some of them bring together names them together.
culprits() {
  local h out m found
  out="$(simulate "$@")" || return 0
  h="$(harm <<<"$out")"
  [ -n "$h" ] || return 0
  if [ $# -eq 1 ]; then echo "installing $1 would $h"; return 0; fi
  m=$(($# / 2))
  found="$(culprits "${@:1:m}"; culprits "${@:m+1}")"
  if [ -n "$found" ]; then echo "$found"; else echo "installing $* together would $h"; fi
}

apt_waiting update -q
if ! sim="$(simulate "${clean[@]}")"; then
  grep -E '^(E|W):' <<<"$sim" >&2 || printf '%s\n' "$sim" >&2
  echo "deps.sh: apt cannot install ${clean[*]} (above); nothing was installed." >&2
  exit 1
fi
h="$(harm <<<"$sim")"
if [ -n "$h" ]; then
  echo "deps.sh: apt would $h, which this machine has; asking which package brings it." >&2
  culprits "${clean[@]}" | sed 's/^/deps.sh: /' >&2
  echo "deps.sh: stopped before installing anything: this command takes nothing away that the machine has. Make that change yourself if you want it, then run this again." >&2
  exit 1
fi

# The test servers the machine has already are never touched afterwards.
before=" $(installed --had "${SERVER_PKGS[@]}" | tr '\n' ' ') "
echo "Installing: ${clean[*]}"
policy_rc_d_take ""
# --no-remove: should the machine change between the simulation and here,
# apt stops rather than remove anything.
apt_waiting install -y -q --no-install-recommends --no-remove "${clean[@]}"

[ $tests -eq 1 ] || exit 0
# Each server this run brought, asked for or pulled in: off at boot, stopped,
# and masked so that no socket or D-Bus activation starts it either; a server
# with only an init script is disabled through it. Works without a running
# systemd. The text says what was done to each.
after=" $(installed "${SERVER_PKGS[@]}" | tr '\n' ' ') "
for p in "${SERVER_PKGS[@]}"; do
  [[ "$before" != *" $p "* && "$after" == *" $p "* ]] || continue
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
