#!/usr/bin/env bash
# The package step against stand-in tools (nothing is installed): the start
# set holds the certificate store and not the test framework; an ordinary
# user without sudo is told what to do before anything runs, one with sudo
# installs through it; the test set says what was done to each server.
set -uo pipefail
deps="$(cd "$(dirname "$0")/.." && pwd)/scripts/deps.sh"
t="$(mktemp -d)"; trap 'rm -rf "$t"' EXIT
fail() { echo "FAIL: $*"; exit 1; }
bin="$t/bin"; mkdir -p "$bin"
# Only these commands exist: whatever would touch the system is recorded.
for c in grep xargs basename cat env; do ln -s "$(command -v "$c")" "$bin/$c"; done
stub() { printf '#!/bin/sh\n%s\n' "$2" >"$bin/$1"; chmod +x "$bin/$1"; }
for c in sh chmod rm systemctl update-rc.d sudo; do
  stub "$c" "echo \"$c \$*\" >>\"$t/ran\""
done
# apt-get notes whether it would ask questions.
stub apt-get "echo \"apt-get \$* (frontend \${DEBIAN_FRONTEND:-none})\" >>\"$t/ran\""
# As the real one: the command runs with a reset environment.
sudo_stub() { stub sudo "echo \"sudo \$*\" >>\"$t/ran\"; exec env -i PATH=\"\$PATH\" \"\$@\""; }
stub id 'echo "$VX_UID"'
stub dpkg-query 'exit 1'
# Two servers: one with a unit, one with only an init script (which does not
# exist here, so its stop fails as it would without one).
stub dpkg 'case "$2" in openssh-server) echo /lib/systemd/system/ssh.service ;;
  tftpd-hpa) echo /etc/init.d/vx-deps-test-none ;; esac'
run() { rm -f "$t/ran"; : >"$t/ran"; env -i PATH="$bin" VX_UID="$1" "$BASH" "$deps" "${@:2}" >"$t/out" 2>&1; }

# Without sudo, as an ordinary user: a hint and nothing else.
rm "$bin/sudo"
run 1000 && fail "deps.sh succeeded without sudo"
grep -q 'run this command as root, or install sudo' "$t/out" || fail "no hint: $(cat "$t/out")"
[ ! -s "$t/ran" ] || fail "ran without sudo: $(cat "$t/ran")"
sudo_stub

# With sudo: the start set, installed through it, without questions.
run 1000 || fail "deps.sh failed: $(cat "$t/out")"
grep -q '^sudo .*apt-get install' "$t/ran" || fail "not installed through sudo: $(cat "$t/ran")"
line="$(grep '^apt-get install' "$t/ran")" || fail "apt-get did not run: $(cat "$t/ran")"
grep '^apt-get' "$t/ran" | grep -v '(frontend noninteractive)$' && fail "apt-get may ask questions under sudo"
[[ " $line " == *" ca-certificates "* ]] || fail "the start set lacks ca-certificates: $line"
for p in libgtest-dev libgmock-dev libbenchmark-dev; do
  [[ " $line " != *" $p "* ]] || fail "the start set holds $p"
done

# As root, the test set: no sudo, the framework, and a text per server.
run 0 --tests || fail "deps.sh --tests failed: $(cat "$t/out")"
grep -q '^sudo' "$t/ran" && fail "sudo used as root"
line="$(grep '^apt-get install' "$t/ran")"
grep '^apt-get' "$t/ran" | grep -v '(frontend noninteractive)$' && fail "apt-get may ask questions as root"
[[ " $line " == *" libgtest-dev "* && " $line " == *" libgmock-dev "* ]] || fail "the test set lacks the framework"
grep -q '^systemctl mask ssh.service' "$t/ran" || fail "ssh.service not masked"
grep -qx 'deps.sh: openssh-server is installed for the tests only: service ssh.service stopped, disabled and masked (systemctl unmask to use it).' "$t/out" ||
  fail "openssh-server's text: $(grep openssh-server "$t/out")"
grep -q '^deps.sh: tftpd-hpa is installed for the tests only: init script vx-deps-test-none stopped and disabled through update-rc.d' "$t/out" ||
  fail "tftpd-hpa's text: $(grep tftpd-hpa "$t/out")"
grep -q 'tftpd-hpa.*masked' "$t/out" && fail "tftpd-hpa said to be masked"
# When masking fails the text does not claim it.
stub systemctl '[ "$1" != mask ]'
run 0 --tests || fail "deps.sh --tests failed: $(cat "$t/out")"
grep -q 'openssh-server.*could not be masked' "$t/out" || fail "a failed mask not told: $(grep openssh-server "$t/out")"
grep -q 'openssh-server.*and masked' "$t/out" && fail "a failed mask said to be done"
echo "deps steps ok"
