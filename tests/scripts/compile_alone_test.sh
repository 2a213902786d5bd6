#!/usr/bin/env bash
# The compile-alone pass: a source fails on an include it lacks; with a cache
# folder a source that passed is not parsed again until a file it read
# changes (in this checkout or another one of the same sources), and a
# change that breaks it fails again.
#   compile_alone_test.sh <source dir>
set -uo pipefail
src="$1"
t="$(mktemp -d)"; trap 'rm -rf "$t"' EXIT
fail() { echo "FAIL: $*"; exit 1; }
command -v clang++ >/dev/null || fail "clang++ is not installed (bash scripts/deps.sh --tests installs it)"
# The compiler, through a wrapper that notes each source it parses.
printf '#!/bin/sh\nfor a; do case "$a" in *.cpp) echo "$a" >>"%s/parsed" ;; esac; done\nexec clang++ "$@"\n' "$t" >"$t/cc"
chmod +x "$t/cc"
checkout() {  # folder: a small tree and its compile database
  mkdir -p "$1/src" "$1/build"
  printf '#pragma once\n#include <string>\ninline std::string name() { return "a"; }\n' >"$1/src/a.hpp"
  printf '#include "a.hpp"\nint size() { return static_cast<int>(name().size()); }\n' >"$1/src/a.cpp"
  printf '#include <vector>\nint count() { return static_cast<int>(std::vector<int>{1}.size()); }\n' >"$1/src/b.cpp"
  printf '[%s,%s]\n' \
    "{\"directory\":\"$1/build\",\"command\":\"$t/cc -I$1/src -c $1/src/a.cpp -o a.o\",\"file\":\"$1/src/a.cpp\"}" \
    "{\"directory\":\"$1/build\",\"command\":\"$t/cc -c $1/src/b.cpp -o b.o\",\"file\":\"$1/src/b.cpp\"}" \
    >"$1/build/compile_commands.json"
}
alone() {  # checkout, then cache folder or nothing
  : >"$t/parsed"
  python3 "$src/scripts/compile_alone.py" "$1/build" "$1" 2 "${@:2}" >"$t/out" 2>&1
}
checkout "$t/one"; checkout "$t/two"

alone "$t/one" "$t/cache" || fail "a clean tree failed: $(cat "$t/out")"
[ "$(wc -l <"$t/parsed")" -eq 2 ] || fail "the first pass parsed: $(cat "$t/parsed")"
alone "$t/one" "$t/cache" || fail "the second pass failed: $(cat "$t/out")"
[ ! -s "$t/parsed" ] || fail "unchanged sources parsed again: $(cat "$t/parsed")"
grep -q "compiled 2 sources alone (2 unchanged since they last passed), 0 failed" "$t/out" || fail "$(cat "$t/out")"
alone "$t/two" "$t/cache" || fail "another checkout failed: $(cat "$t/out")"
[ ! -s "$t/parsed" ] || fail "another checkout of the same sources parsed again: $(cat "$t/parsed")"

# A header that loses an include the source leaned on: parsed again, and fails.
printf '#pragma once\ninline int name() { return 1; }\n' >"$t/one/src/a.hpp"
alone "$t/one" "$t/cache" && fail "a broken source passed"
[ "$(cat "$t/parsed")" = "$t/one/src/a.cpp" ] || fail "after the change it parsed: $(cat "$t/parsed")"
grep -q -- "--- src/a.cpp" "$t/out" || fail "the failure is not named: $(cat "$t/out")"
alone "$t/one" "$t/cache" && fail "a failed source was taken from the cache"
# Without a cache every source is parsed.
alone "$t/two" || fail "without a cache: $(cat "$t/out")"
[ "$(wc -l <"$t/parsed")" -eq 2 ] || fail "without a cache it parsed: $(cat "$t/parsed")"
echo "compile alone ok"
