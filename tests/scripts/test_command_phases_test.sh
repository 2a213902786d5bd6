#!/usr/bin/env bash
# The test command's closing lines against stand-in tools (nothing is built):
# a wall time per phase, the CPU time of each phase's own processes (not of
# those beside it), the sanitizer tests only after the main tests, and
# "N passed, M failed, K skipped" last, counting the suites beside the main
# build too and a skipped test apart.
#   test_command_phases_test.sh <source dir>
set -uo pipefail
src="$1"
t="$(mktemp -d)"; trap 'rm -rf "$t"' EXIT
fail() { echo "FAIL: $*"; exit 1; }
mkdir -p "$t/tree/scripts" "$t/bin" "$t/tree/build-ci/main" "$t/tree/build-ci/asan"
cp "$src/scripts/test.sh" "$t/tree/scripts/"
for s in deps.sh hardening_check.sh; do printf '#!/bin/sh\nexit 0\n' >"$t/tree/scripts/$s"; done
# The format check spins for three seconds while the main build (two
# seconds a step, asleep) runs: its CPU time is its own phase's only.
printf '#!/bin/bash\nwhile [ $SECONDS -lt 3 ]; do :; done\n' >"$t/tree/scripts/format.sh"
printf 'print("compiled 3 sources alone, 0 failed")\n' >"$t/tree/scripts/compile_alone.py"
printf '#!/bin/sh\nsleep 2\nexit 0\n' >"$t/bin/cmake"
# Each test run notes when it ran; two tests pass in each, and the sanitizer
# build's run skips a third.
cat >"$t/bin/ctest" <<EOS
#!/bin/sh
echo "\$PWD" >>"$t/ran"
case "\$PWD" in
  */asan) printf '%s\n' "100% tests passed, 0 tests failed out of 3" "" "The following tests did not run:" \
            "	  3 - Wifi.NeedsARadio (Skipped)" ;;
  *) echo "100% tests passed, 0 tests failed out of 2" ;;
esac
EOS
chmod +x "$t/bin/cmake" "$t/bin/ctest"
PATH="$t/bin:$PATH" bash "$t/tree/scripts/test.sh" >"$t/out" 2>&1 || fail "the test command failed: $(cat "$t/out")"

[ "$(tail -n 1 "$t/out")" = "7 passed, 0 failed, 1 skipped" ] || fail "the last line: $(tail -n 3 "$t/out")"
times="$(sed -n '/^=== phase times/,$p' "$t/out")"
for p in "packages" "format check" "main: configure, build the web host" "main: build the rest" \
  "main: hardening check and tests" "sanitizers: build" "sanitizers: unit tests" "sources alone" "whole run"; do
  grep -qE "^  $p.* [0-9]+:[0-5][0-9]$" <<<"$times" || fail "no wall time for $p: $times"
done
cpu_of() { grep -E "^  $1" <<<"$times" | awk '{ print $NF }'; }
[ "$(cpu_of "format check")" != "0:00" ] || fail "the format check's CPU time is not counted: $times"
for p in "main: configure, build the web host" "main: build the rest"; do
  [ "$(cpu_of "$p")" = "0:00" ] || fail "$p counts CPU time of a phase beside it: $times"
done
[ "$(cat "$t/ran")" = "$t/tree/build-ci/main
$t/tree/build-ci/asan" ] || fail "the tests ran in this order: $(cat "$t/ran")"
echo "test command phases ok"
