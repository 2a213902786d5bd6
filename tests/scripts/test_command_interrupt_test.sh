#!/usr/bin/env bash
# The test command, stopped by Ctrl-C (SIGINT to its process group, as a
# terminal sends it) or by a kill of its process, leaves nothing of itself
# running: neither the build in front nor the compiles beside it. It runs
# against stand-in tools: every cmake it starts just waits.
#   test_command_interrupt_test.sh <source dir>
set -uo pipefail
src="$1"
t="$(mktemp -d)"; trap 'rm -rf "$t"' EXIT
fail() { echo "FAIL: $*"; exit 1; }
mkdir -p "$t/tree/scripts" "$t/bin"
cp "$src/scripts/test.sh" "$t/tree/scripts/"
printf '#!/bin/sh\nexit 0\n' >"$t/tree/scripts/deps.sh"
printf '#!/bin/sh\nexit 0\n' >"$t/tree/scripts/format.sh"
printf '#!/bin/sh\nexec sleep 300\n' >"$t/bin/cmake"
chmod +x "$t/bin/cmake"
mark="vx-interrupt-$$-$RANDOM"

# Processes that carry this run's mark in their environment.
left() {
  grep -lsxz "VX_MARK=$mark" /proc/[0-9]*/environ 2>/dev/null | cut -d/ -f3 | while read -r p; do
    [ "$p" != "$BASHPID" ] && ps -o pid=,args= -p "$p"
  done
}
waiting_cmakes() { left | grep -c 'sleep 300'; }
# Whether a background job of this shell still runs, from the shell's own
# job table: a number reused since cannot pass for it.
running() { [[ $'\n'"$(jobs -rp)"$'\n' == *$'\n'"$1"$'\n'* ]]; }

for how in INT-to-group TERM-to-process; do
  # In a process group of its own, with SIGINT not ignored: as a terminal starts it.
  set -m
  VX_MARK="$mark" PATH="$t/bin:$PATH" "$BASH" "$t/tree/scripts/test.sh" >"$t/out" 2>&1 &
  pid=$!
  set +m
  # Both builds have started: the main one and the one beside it.
  for _ in $(seq 200); do [ "$(waiting_cmakes)" -ge 2 ] && break; sleep 0.05; done
  [ "$(waiting_cmakes)" -ge 2 ] || fail "$how: the two builds did not start: $(cat "$t/out")"
  case "$how" in
    INT-to-group) kill -INT -- "-$pid" ;;
    TERM-to-process) kill -TERM "$pid" ;;
  esac
  for _ in $(seq 300); do running "$pid" || break; sleep 0.05; done
  running "$pid" && fail "$how: the test command is still running"
  wait "$pid" && fail "$how: the test command exited 0"
  for _ in $(seq 100); do [ -z "$(left)" ] && break; sleep 0.05; done
  rest="$(left)"
  if [ -n "$rest" ]; then
    # Clean up after the failure, by the ids found.
    for p in $(awk '{print $1}' <<<"$rest"); do kill -KILL "$p" 2>/dev/null; done
    fail "$how: still running after the test command ended:
$rest"
  fi
  grep -q 'stopping every phase it started' "$t/out" || fail "$how: it did not say so: $(cat "$t/out")"
done
echo "test command interrupt ok"
