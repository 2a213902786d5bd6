#!/usr/bin/env bash
# The test command's closing lines against stand-in tools (nothing is built):
# a wall time per phase, the sanitizer tests only after the main tests, and
# "N passed, M failed" last, counting the suites beside the main build too.
#   test_command_phases_test.sh <source dir>
set -uo pipefail
src="$1"
t="$(mktemp -d)"; trap 'rm -rf "$t"' EXIT
fail() { echo "FAIL: $*"; exit 1; }
mkdir -p "$t/tree/scripts" "$t/bin" "$t/tree/build-ci/main" "$t/tree/build-ci/asan"
cp "$src/scripts/test.sh" "$t/tree/scripts/"
for s in deps.sh format.sh hardening_check.sh; do printf '#!/bin/sh\nexit 0\n' >"$t/tree/scripts/$s"; done
printf 'print("compiled 3 sources alone, 0 failed")\n' >"$t/tree/scripts/compile_alone.py"
printf '#!/bin/sh\nexit 0\n' >"$t/bin/cmake"
# Each test run notes when it ran; two tests pass in each.
printf '#!/bin/sh\necho "$PWD" >>"%s/ran"\necho "100%% tests passed, 0 tests failed out of 2"\n' "$t" >"$t/bin/ctest"
chmod +x "$t/bin/cmake" "$t/bin/ctest"
PATH="$t/bin:$PATH" bash "$t/tree/scripts/test.sh" >"$t/out" 2>&1 || fail "the test command failed: $(cat "$t/out")"

[ "$(tail -n 1 "$t/out")" = "7 passed, 0 failed" ] || fail "the last line: $(tail -n 3 "$t/out")"
times="$(sed -n '/^=== phase times/,$p' "$t/out")"
for p in "packages" "format check" "main: configure and build" "main: tests" "sanitizers: build" \
  "sanitizers: unit tests" "sources alone" "whole run"; do
  grep -qE "^  $p.* [0-9]+:[0-5][0-9]$" <<<"$times" || fail "no wall time for $p: $times"
done
[ "$(cat "$t/ran")" = "$t/tree/build-ci/main
$t/tree/build-ci/asan" ] || fail "the tests ran in this order: $(cat "$t/ran")"
echo "test command phases ok"
