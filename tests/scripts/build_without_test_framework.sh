#!/usr/bin/env bash
# The start and package builds configure without GoogleTest and GoogleMock:
# the test framework is looked for only when the test programs are built.
# Configuring and building the start build's generated files writes nothing
# into the source tree outside the build folder (no bytecode caches), and the
# README names every folder the commands' builds write.
#   build_without_test_framework.sh <source dir>
set -uo pipefail
src="$1"
t="$(mktemp -d)"; trap 'rm -rf "$t"' EXIT
fail() { echo "FAIL: $*"; exit 1; }
# Python writes its caches unless told not to, as on a newcomer's machine.
unset PYTHONDONTWRITEBYTECODE PYTHONPYCACHEPREFIX
# A copy of the tree as git sees it (what is ignored left out), as a
# checkout of its own, so that what the build adds shows in its status.
tree="$src"
if git -C "$src" rev-parse --git-dir >/dev/null 2>&1; then
  tree="$t/src"; mkdir -p "$tree"
  git -C "$src" ls-files -z --cached --others --exclude-standard |
    tar -C "$src" --null --ignore-failed-read -T - -cf - 2>/dev/null | tar -C "$tree" -xf - || fail "no copy of the tree"
  export GIT_CONFIG_GLOBAL=/dev/null GIT_CONFIG_NOSYSTEM=1
  { git -C "$tree" init -q -b main && git -C "$tree" add -A &&
    git -C "$tree" -c user.name=T -c user.email=t@test commit -q -m tree; } || fail "no checkout of the copy"
fi
# As the start command configures, with the framework made unfindable.
b="$t/b"; [ "$tree" = "$src" ] || b="$tree/build"
cmake -S "$tree" -B "$b" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_DISABLE_FIND_PACKAGE_GTest=ON \
  >"$t/log" 2>&1 || { tail -30 "$t/log"; fail "the start build does not configure without GoogleTest"; }
grep -qiE 'gtest|gmock' "$b/build.ninja" && fail "the start build still names the test framework"
grep -q '^build bin/vextorin-capture:' "$b/build.ninja" || fail "no capture helper in the start build"
if [ "$tree" != "$src" ]; then
  cmake --build "$b" --target vx_package_docs >>"$t/log" 2>&1 || { tail -30 "$t/log"; fail "the package docs did not build"; }
  extra="$(git -C "$tree" status --porcelain --ignored | grep -vxE '!! (build|ui/node_modules|ui/dist|ui/\.build)/')"
  [ -z "$extra" ] || fail "the build wrote into the source tree:
$extra"
fi
# The README names each folder a build may write.
for d in build ui/node_modules ui/dist ui/.build build-ci build-package; do
  grep -qF "\`$d/\`" "$src/README.md" || fail "the README does not name $d/"
done
echo "start build without the test framework ok"
