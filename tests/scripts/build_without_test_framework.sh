#!/usr/bin/env bash
# The start and package builds configure without GoogleTest and GoogleMock:
# the test framework is looked for only when the test programs are built.
#   build_without_test_framework.sh <source dir>
set -uo pipefail
src="$1"
t="$(mktemp -d)"; trap 'rm -rf "$t"' EXIT
fail() { echo "FAIL: $*"; exit 1; }
# As the start command configures, with the framework made unfindable.
cmake -S "$src" -B "$t/b" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_DISABLE_FIND_PACKAGE_GTest=ON \
  >"$t/log" 2>&1 || { tail -30 "$t/log"; fail "the start build does not configure without GoogleTest"; }
grep -qiE 'gtest|gmock' "$t/b/build.ninja" && fail "the start build still names the test framework"
grep -q '^build bin/vextorin-capture:' "$t/b/build.ninja" || fail "no capture helper in the start build"
echo "start build without the test framework ok"
