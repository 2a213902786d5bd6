#!/usr/bin/env bash
# The package step against the real apt, on made-up machines: a copy of this
# machine's package database with rsyslog as its log daemon, then one with
# telnetd-ssl as its telnet daemon. apt only simulates (it reads the copy);
# whatever would install or touch a service is recorded instead. With
# rsyslog the run goes on and keeps it; with telnetd-ssl it stops before
# anything and names both packages.
set -uo pipefail
deps="$(cd "$(dirname "$0")/.." && pwd)/scripts/deps.sh"
t="$(mktemp -d)"; trap 'rm -rf "$t"' EXIT
fail() { echo "FAIL: $*"; exit 1; }
apt="$(command -v apt-get)" && dpkg_query="$(command -v dpkg-query)" &&
  apt-cache show rsyslog telnetd-ssl inetutils-telnetd >/dev/null 2>&1 ||
  { echo "no apt, or its lists know none of rsyslog, telnetd-ssl, inetutils-telnetd: skipped"; exit 77; }

bin="$t/bin"; mkdir -p "$bin" "$t/admin/updates" "$t/admin/info"
status="$t/admin/status"
for c in grep xargs basename cat env awk sed mktemp sleep tr; do ln -s "$(command -v "$c")" "$bin/$c"; done
stub() { printf '#!/bin/sh\n%s\n' "$2" >"$bin/$1"; chmod +x "$bin/$1"; }
for c in sh chmod rm systemctl update-rc.d sudo; do stub "$c" "echo \"$c \$*\" >>\"$t/ran\""; done
stub id 'echo 0'
stub dpkg "case \"\$1\" in --compare-versions) exec $(command -v dpkg) \"\$@\" ;; esac"
stub dpkg-query "exec $dpkg_query --admindir=$t/admin \"\$@\""
# Only a simulation reaches apt, and it reads the made-up machine.
stub apt-get "case \" \$* \" in *' -s '*) exec $apt -o Dir::State::status=$status \"\$@\" ;; esac
echo \"apt-get \$*\" >>\"$t/ran\""
sim() { "$apt" -s -q -o Dir::State::status="$status" install --no-install-recommends "$@" 2>&1; }

# This machine's database without the packages named, with the others (and
# what they need) as installed.
machine() {  # "without" names... -- "with" names...
  local out=() in=() p
  while [ "$1" != -- ]; do out+=("$1"); shift; done; shift; in=("$@")
  awk -v RS= -v ORS='\n\n' -v out=" ${out[*]} " '{ split($0, l, "\n"); sub(/^Package: /, "", l[1]) } !index(out, " " l[1] " ")' \
    /var/lib/dpkg/status >"$status"
  for p in $(sim "${in[@]}" | awk '$1 == "Inst" { print $2 }'); do
    apt-cache show --no-all-versions "$p" |
      sed -E '/^$/d; /^(Filename|Size|MD5sum|SHA[0-9]+|Description-md5|Tag):/d; /^Package:/a Status: install ok installed' >>"$status"
    echo >>"$status"
  done
  for p in "${in[@]}"; do
    "$dpkg_query" --admindir="$t/admin" -W -f='${Status}' "$p" | grep -q 'install ok installed' ||
      fail "the made-up machine lacks $p"
  done
}
run() { : >"$t/ran"; env -i PATH="$bin" TMPDIR="$t" "$BASH" "$deps" --tests >"$t/out" 2>&1; }

# rsyslog as the log daemon, no inetutils: asking apt for the telnet daemon's
# log daemon by name would remove rsyslog; the run does not, and goes on.
machine inetutils-telnetd inetutils-inetd inetutils-syslogd -- rsyslog
sim inetutils-telnetd inetutils-syslogd | grep -q '^Remv rsyslog' || fail "this machine would not lose rsyslog at all"
run || fail "deps.sh --tests failed beside rsyslog: $(cat "$t/out")"
line="$(grep -E '^apt-get .* install -y' "$t/ran")" || fail "nothing installed: $(cat "$t/ran")"
[[ " $line " == *" inetutils-telnetd "* && " $line " != *" inetutils-syslogd "* ]] || fail "asked apt for: $line"
grep -q 'remove' "$t/out" && fail "says it removes: $(cat "$t/out")"
read -ra asked <<<"${line##* --no-remove }"
sim "${asked[@]}" | grep '^Remv' && fail "that install removes a package"

# telnetd-ssl as the telnet daemon: no installing inetutils' without removing
# it, so nothing is installed and both are named.
machine inetutils-telnetd -- telnetd-ssl
run && fail "deps.sh --tests went on beside telnetd-ssl: $(cat "$t/out")"
grep -q '^deps.sh: installing inetutils-telnetd would remove telnetd-ssl' "$t/out" || fail "not named: $(cat "$t/out")"
grep -E '^(apt-get .* install|sh |systemctl )' "$t/ran" && fail "it changed something"
echo "deps with the real apt ok"
