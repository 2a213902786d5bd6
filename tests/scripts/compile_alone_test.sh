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
# A build tree that compiled a source by itself with clang and warnings as
# errors stands for its pass; one that did not (no -Werror, a precompiled
# header, not built) leaves it to be parsed. Case: flags, built or not, what
# is parsed.
cp "$t/cc" "$t/clang-cc"
checkout "$t/three"
: >"$t/three/src/cmake_pch.hxx"
built_tree() {  # flags, build it (yes/no)
  rm -rf "$t/tree"; mkdir -p "$t/tree"
  printf 'rule cc\n  command = %s %s -I%s -c $in -o $out\nrule ar\n  command = ar rc $out $in\n' \
    "$t/clang-cc" "$1" "$t/three/src" >"$t/tree/build.ninja"
  printf 'build a.o: cc %s\nbuild liba.a: ar a.o\nbuild all: phony liba.a\ndefault all\n' "$t/three/src/a.cpp" \
    >>"$t/tree/build.ninja"
  printf '[{"directory":"%s","command":"%s %s -I%s -c %s -o a.o","file":"%s"}]\n' \
    "$t/tree" "$t/clang-cc" "$1" "$t/three/src" "$t/three/src/a.cpp" "$t/three/src/a.cpp" >"$t/tree/compile_commands.json"
  [ "$2" = no ] || ninja -C "$t/tree" >/dev/null || fail "the built tree did not build"
}
while IFS='|' read -r flags build want; do
  built_tree "$flags" "$build"
  : >"$t/parsed"
  python3 "$src/scripts/compile_alone.py" --built "$t/tree" "$t/three/build" "$t/three" 2 >"$t/out" 2>&1 ||
    fail "with a built tree ($flags, built: $build): $(cat "$t/out")"
  [ "$(sort "$t/parsed" | tr '\n' ' ')" = "$want" ] ||
    fail "with a built tree ($flags, built: $build) it parsed: $(cat "$t/parsed")"
done <<EOS
-Werror|yes|$t/three/src/b.cpp 
-Werror|no|$t/three/src/a.cpp $t/three/src/b.cpp 
-Wall|yes|$t/three/src/a.cpp $t/three/src/b.cpp 
-Werror -include $t/three/src/cmake_pch.hxx|yes|$t/three/src/a.cpp $t/three/src/b.cpp 
EOS
built_tree -Werror yes
python3 "$src/scripts/compile_alone.py" --built "$t/tree" "$t/three/build" "$t/three" 2 >"$t/out" 2>&1
grep -q "compiled 1 sources alone (0 unchanged since they last passed), 1 more compiled alone by $t/tree, 0 failed" "$t/out" ||
  fail "$(cat "$t/out")"
echo "compile alone ok"
