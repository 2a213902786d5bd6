#!/usr/bin/env bash
# The package step against stand-in tools (nothing is installed): the start
# set holds the certificate store and not the test framework; an ordinary
# user without sudo is told what to do before anything runs, one with sudo
# installs through it; the test set says what was done to each server; what
# apt would take from the machine stops the run before anything changes; a
# package manager at work is waited for; only servers the run brought are
# masked.
set -uo pipefail
deps="$(cd "$(dirname "$0")/.." && pwd)/scripts/deps.sh"
t="$(mktemp -d)"; trap 'rm -rf "$t"' EXIT
fail() { echo "FAIL: $*"; exit 1; }
bin="$t/bin"; mkdir -p "$bin"
# Only these commands exist: whatever would touch the system is recorded.
for c in grep xargs basename cat env awk sed mktemp sleep tr; do ln -s "$(command -v "$c")" "$bin/$c"; done
stub() { printf '#!/bin/sh\n%s\n' "$2" >"$bin/$1"; chmod +x "$bin/$1"; }
for c in sh chmod rm systemctl update-rc.d sudo; do
  stub "$c" "echo \"$c \$*\" >>\"$t/ran\""
done
# The machine: $t/has lists its packages, $t/provides the names they provide.
# apt-get notes whether it would ask questions. Its simulation prints, for
# each package asked for, the lines $t/sim holds for it ("pkg !" fails it);
# an install adds the packages and what $t/pulls says each brings. $t/lock
# counts the tries that find the package lists locked; with $t/dpkglock an
# install waits for dpkg's lock as apt does.
cat >"$bin/apt-get" <<FAKE
#!$BASH
echo "apt-get \$* (frontend \${DEBIAN_FRONTEND:-none})" >>"$t/ran"
sim=0; op=""; pkgs=(); skip=0
for a in "\$@"; do
  [ \$skip -eq 0 ] || { skip=0; continue; }
  case "\$a" in -s) sim=1 ;; -o) skip=1 ;; -*) ;; update | install) op=\$a ;; *) pkgs+=("\$a") ;; esac
done
if [ "\$op" = update ]; then
  n=\$(cat "$t/lock" 2>/dev/null || echo 0)
  [ "\$n" -gt 0 ] || exit 0
  echo \$((n - 1)) >"$t/lock"
  echo "E: Could not get lock /var/lib/apt/lists/lock. It is held by process 42 (unattended-upgr)"
  echo "E: Unable to lock directory /var/lib/apt/lists/"
  exit 100
fi
# The lines of a file that name a package asked for, without the name.
lines() { awk -v asked=" \${pkgs[*]} " 'index(asked, " " \$1 " ") { sub(/^[^ ]+ /, ""); print }' "\$1"; }
if [ \$sim -eq 1 ]; then
  printf 'Inst %s (1.0-1 Debian:12 [amd64])\\n' "\${pkgs[@]}"
  lines "$t/sim" | grep -q '^!' && { echo "E: Unable to locate package"; exit 100; }
  lines "$t/sim"
else
  printf '%s\\n' "\${pkgs[@]}" >>"$t/has"
  lines "$t/pulls" | tr ' ' '\\n' >>"$t/has"
fi
if [ \$sim -eq 0 ] && [ -e "$t/dpkglock" ]; then
  for _ in 1 2; do echo "Waiting for cache lock: Could not get lock /var/lib/dpkg/lock-frontend. It is held by process 42 (unattended-upgr)..."; done
fi
exit 0
FAKE
chmod +x "$bin/apt-get"
# As the real one: the command runs with a reset environment.
sudo_stub() { stub sudo "echo \"sudo \$*\" >>\"$t/ran\"; exec env -i PATH=\"\$PATH\" \"\$@\""; }
stub id 'echo "$VX_UID"'
cat >"$bin/dpkg-query" <<FAKE
#!$BASH
case "\$*" in
  *Provides*) sed 's/^/ii |/' "$t/provides" ;;
  *) printf '%s\\n' "\${@:3}" | grep -Fxf "$t/has" | sed 's/^/install ok installed|/' ;;
esac
FAKE
chmod +x "$bin/dpkg-query"
# Two servers: one with a unit, one with only an init script (which does not
# exist here, so its stop fails as it would without one). Versions compare
# as the real dpkg does.
stub dpkg "case \"\$1\" in --compare-versions) exec $(command -v dpkg) \"\$@\" ;; esac
  case \"\$2\" in openssh-server) echo /lib/systemd/system/ssh.service ;;
  tftpd-hpa) echo /etc/init.d/vx-deps-test-none ;;
  inetutils-*) echo /lib/systemd/system/\$2.service ;; esac"
machine() { : >"$t/has"; : >"$t/provides"; : >"$t/sim"; : >"$t/pulls"; rm -f "$t/lock" "$t/dpkglock"; }
machine
run() {
  rm -f "$t/ran"; : >"$t/ran"
  env -i PATH="$bin" VX_UID="$1" TMPDIR="$t" "$BASH" "$deps" "${@:2}" >"$t/out" 2>&1
}
# The real install, not the simulation.
installs() { grep -E '^apt-get .* install -y' "$t/ran"; }

# Without sudo, as an ordinary user: a hint and nothing else.
rm "$bin/sudo"
run 1000 && fail "deps.sh succeeded without sudo"
grep -q 'run this command as root, or install sudo' "$t/out" || fail "no hint: $(cat "$t/out")"
[ ! -s "$t/ran" ] || fail "ran without sudo: $(cat "$t/ran")"
sudo_stub

# With sudo: the start set, installed through it, without questions (the
# simulation asks none).
run 1000 || fail "deps.sh failed: $(cat "$t/out")"
grep -q '^sudo .*apt-get .* install -y' "$t/ran" || fail "not installed through sudo: $(cat "$t/ran")"
line="$(installs)" || fail "apt-get did not install: $(cat "$t/ran")"
grep '^apt-get' "$t/ran" | grep -v -- ' -s ' | grep -v '(frontend noninteractive)$' && fail "apt-get may ask questions under sudo"
[[ " $line " == *" ca-certificates "* ]] || fail "the start set lacks ca-certificates: $line"
for p in libgtest-dev libgmock-dev libbenchmark-dev; do
  [[ " $line " != *" $p "* ]] || fail "the start set holds $p"
done

# As root, the test set: no sudo, the framework, and a text per server.
machine
run 0 --tests || fail "deps.sh --tests failed: $(cat "$t/out")"
grep -q '^sudo' "$t/ran" && fail "sudo used as root"
line="$(installs)"
grep '^apt-get' "$t/ran" | grep -v -- ' -s ' | grep -v '(frontend noninteractive)$' && fail "apt-get may ask questions as root"
[[ " $line " == *" libgtest-dev "* && " $line " == *" libgmock-dev "* ]] || fail "the test set lacks the framework"
grep -q '^systemctl mask ssh.service' "$t/ran" || fail "ssh.service not masked"
grep -qx 'deps.sh: openssh-server is installed for the tests only: service ssh.service stopped, disabled and masked (systemctl unmask to use it).' "$t/out" ||
  fail "openssh-server's text: $(grep openssh-server "$t/out")"
grep -q '^deps.sh: tftpd-hpa is installed for the tests only: init script vx-deps-test-none stopped and disabled through update-rc.d' "$t/out" ||
  fail "tftpd-hpa's text: $(grep tftpd-hpa "$t/out")"
grep -q 'tftpd-hpa.*masked' "$t/out" && fail "tftpd-hpa said to be masked"
all="$(sed -n 's/^Installing: //p' "$t/out")"
# When masking fails the text does not claim it.
stub systemctl '[ "$1" != mask ]'
machine
run 0 --tests || fail "deps.sh --tests failed: $(cat "$t/out")"
grep -q 'openssh-server.*could not be masked' "$t/out" || fail "a failed mask not told: $(grep openssh-server "$t/out")"
grep -q 'openssh-server.*and masked' "$t/out" && fail "a failed mask said to be done"
stub systemctl "echo \"systemctl \$*\" >>\"$t/ran\""

# What the machine has, and what apt would do. Each case: what it shows |
# the packages of the test set the machine lacks | what else it has
# ("name>provided" for a name it provides) | the simulation's lines for a
# package asked for ("pkg: line", ";" between) | what an install pulls in
# ("pkg: deps") | the exit (0 or 1) | texts the output must hold ("~" before
# one it must not, ";" between) | what must not have run.
while IFS='|' read -r what lacks has sim pulls rc texts never; do
  [ -n "$what" ] || continue
  machine
  for p in $all; do [[ " $lacks " == *" $p "* ]] || echo "$p" >>"$t/has"; done
  for p in $has; do echo "${p%%>*}" >>"$t/has"; [[ "$p" != *">"* ]] || echo "${p#*>}" >>"$t/provides"; done
  IFS=';' read -ra l <<<"$sim"; for x in "${l[@]}"; do [ -z "$x" ] || echo "${x%%:*}${x#*:}" >>"$t/sim"; done
  IFS=';' read -ra l <<<"$pulls"; for x in "${l[@]}"; do [ -z "$x" ] || echo "${x%%:*}${x#*:}" >>"$t/pulls"; done
  got=0; run 0 --tests || got=1
  [ "$got" = "$rc" ] || fail "$what: exit $got, not $rc: $(cat "$t/out")"
  IFS=';' read -ra l <<<"$texts"
  for x in "${l[@]}"; do
    if [[ "$x" == "~"* ]]; then grep -qF -- "${x:1}" "$t/out" && fail "$what: says \"${x:1}\": $(cat "$t/out")"
    else grep -qF -- "$x" "$t/out" || fail "$what: does not say \"$x\": $(cat "$t/out")"; fi
  done
  IFS=';' read -ra l <<<"$never"
  for x in "${l[@]}"; do grep -E -- "$x" "$t/ran" && fail "$what: ran $x"; done
done <<'CASES'
the log daemon the machine has stays|inetutils-telnetd socat|rsyslog>system-log-daemon|inetutils-syslogd: Remv rsyslog [8.2302.0-1]|inetutils-telnetd: inetutils-inetd|0|deps.sh: inetutils-telnetd is installed for the tests only;deps.sh: inetutils-inetd is installed for the tests only;~remove|install -y.* inetutils-syslogd( |$);rsyslog
a removal it cannot avoid stops it before anything|clang inetutils-telnetd socat chromium|telnetd-ssl|inetutils-telnetd: Remv telnetd-ssl [0.17.41]||1|deps.sh: installing inetutils-telnetd would remove telnetd-ssl;stopped before installing anything|install -y;^sh ;^systemctl
a downgrade stops it; an upgrade does not|libgtest-dev clang socat||libgtest-dev: Inst libfoo [2.0-1] (1.0-1 Debian:12 [amd64]);clang: Inst libbar [1.0-1] (2.0-1 Debian:12 [amd64])||1|installing libgtest-dev would downgrade libfoo from 2.0-1 to 1.0-1;~libbar|install -y
upgrades alone pass|clang socat||clang: Inst libbar [1.0-1] (2.0-1 Debian:12 [amd64])||0|~stopped before|
a package apt cannot install stops it|chromium socat||chromium !||1|apt cannot install;Unable to locate package|install -y
a name the machine's package provides is not asked for|dnsmasq-base socat|dnsmasq-base-lua>dnsmasq-base|dnsmasq-base: Remv dnsmasq-base-lua [2.90-4]||0|~remove|install -y.* dnsmasq-base( |$)
servers the machine had are left alone; those pulled in are masked|inetutils-telnetd openssh-server|inetutils-syslogd|openssh-server: Inst openssh-client [1:9.2p1-1] (1:9.2p1-2 Debian:12 [amd64])|inetutils-telnetd: inetutils-syslogd inetutils-inetd|0|deps.sh: inetutils-inetd is installed for the tests only: service inetutils-inetd.service stopped;deps.sh: inetutils-telnetd is installed;deps.sh: openssh-server is installed;~inetutils-syslogd is|inetutils-syslogd\\.service
CASES

# A package manager at work: the lists' lock is tried again, dpkg's waited
# for by apt with a bound; one line says so for each wait.
machine
for p in $all; do [ "$p" = socat ] || echo "$p" >>"$t/has"; done
echo 2 >"$t/lock"; : >"$t/dpkglock"
run 0 --tests || fail "deps.sh gave up on a held lock: $(cat "$t/out")"
[ "$(grep -c '^apt-get .* update' "$t/ran")" -eq 3 ] || fail "the lists' lock not waited for: $(cat "$t/ran")"
[ "$(grep -c 'another package manager (process 42, unattended-upgr) holds /var/lib/apt/lists/lock; waiting up to' "$t/out")" -eq 1 ] ||
  fail "the lists' wait not told once: $(cat "$t/out")"
[ "$(grep -c 'holds /var/lib/dpkg/lock-frontend; waiting up to' "$t/out")" -eq 1 ] || fail "dpkg's wait not told once: $(cat "$t/out")"
grep -q 'Waiting for cache lock\|^E:' "$t/out" && fail "apt's own lock lines shown: $(cat "$t/out")"
installs | grep -qE -- '-o DPkg::Lock::Timeout=[1-9][0-9]* .*--no-remove' || fail "the install has no lock bound or may remove: $(installs)"
echo "deps steps ok"
