#!/usr/bin/env bash
# Builds everything and runs every suite: the unit tests once, in the build
# under AddressSanitizer and UndefinedBehaviorSanitizer; the other tests (and
# the few unit tests that read whether the sanitizers are on) in the main
# build, which builds only what they, the window, the browser tests and the
# hardening check need.
# It says first which cores and jobs it uses and what it found cached; its
# closing lines give each phase's wall time (when it started and ended, from
# the start of the run, so overlapping phases show as such) and CPU time
# (user and system, of every process the phase waited for); the last line is
# "N passed, M failed".
set -uo pipefail
cd "$(dirname "$0")/.."
ROOT="$PWD"
# CPU: user and system seconds of this shell's finished children (`times`
# run in this shell itself: a subshell counts only its own).
cpu() {
  local f="${TMPDIR:-/tmp}/vx-test-times.$BASHPID"
  times >"$f"
  CPU="$(awk 'NR == 2 { gsub(/s/, ""); split($1, u, "m"); split($2, s, "m"); printf "%.0f", u[1] * 60 + u[2] + s[1] * 60 + s[2] }' "$f")"
  rm -f "$f"
}
# The phases run in a process group of their own, which Ctrl-C or a kill of
# this command ends whole: the background compiles too, which would
# otherwise go on writing build-ci/ beside the next run.
if [ "${VX_TEST_PHASES:-}" != "$PPID" ]; then
  started=$(date +%s)
  bash scripts/deps.sh --tests || { echo "0 passed, 1 failed"; exit 1; }
  cpu
  set -m
  VX_TEST_PHASES=$$ VX_TEST_STARTED=$started VX_TEST_DEPS_CPU=$CPU bash "$0" "$@" </dev/null &
  phases=$!
  set +m
  stop_phases() {  # signal name, or empty at exit
    trap - INT TERM HUP EXIT
    kill -0 -- "-$phases" 2>/dev/null || return 0
    echo "test.sh: ${1:-exiting}: stopping every phase it started (process group $phases)" >&2
    kill -TERM -- "-$phases" 2>/dev/null
    for _ in $(seq 100); do kill -0 -- "-$phases" 2>/dev/null || break; sleep 0.1; done
    kill -KILL -- "-$phases" 2>/dev/null
    echo "test.sh: stopped" >&2
  }
  trap 'stop_phases interrupted; exit 130' INT
  trap 'stop_phases terminated; exit 143' TERM
  trap 'stop_phases hung up; exit 129' HUP
  trap 'stop_phases' EXIT
  wait "$phases"
  exit $?
fi
JOBS="$(nproc)"
T0="${VX_TEST_STARTED:-$(date +%s)}"
mkdir -p build-ci
PHASES=build-ci/phases.log
: >"$PHASES"
# phase NAME START [CPU]: one line of the closing table (START from `now`,
# CPU from `cpu` when the phase began in this shell).
now() { echo $(( $(date +%s) - T0 )); }
phase() { cpu; echo "$1|$2|$(now)|${3:+$((CPU - $3))}" >>"$PHASES"; }
echo "packages (deps.sh --tests)|0|$(now)|${VX_TEST_DEPS_CPU:-}" >>"$PHASES"
# npm keeps its cache and logs where the UI's build keeps them (scripts/ui.sh).
if [ -z "${npm_config_cache:-}" ] && [ -n "${XDG_CACHE_HOME:-${HOME:-}}" ]; then
  export npm_config_cache="${XDG_CACHE_HOME:-$HOME/.cache}/vextorin/npm"
fi
alone_cache=""
[ -z "${HOME:-}" ] || alone_cache="${XDG_CACHE_HOME:-$HOME/.cache}/vextorin/compile-alone"
# Where ccache is installed, rebuilds reuse earlier compiles.
toolchain=()
command -v ccache >/dev/null && toolchain=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache)
ccache_count() { ccache --print-stats 2>/dev/null | awk -v k="$1" '$1 == k { print $2; f = 1 } END { if (!f) print 0 }'; }
count_files() { find "$1" -type f 2>/dev/null | wc -l; }
# What this run is measured with: its cores and jobs, and every cache it may
# reuse, so that a time can be set beside another run's.
cores="cores: $(nproc) usable of $(nproc --all) online, $JOBS jobs per build and test run"
cached="cached:"
if [ ${#toolchain[@]} -gt 0 ]; then
  cached+=" ccache $(ccache_count files_in_cache) files ($(( $(ccache_count cache_size_kibibyte) / 1024 )) MB, $(ccache -k cache_dir 2>/dev/null)),"
  ccache_hits0=$(( $(ccache_count direct_cache_hit) + $(ccache_count preprocessed_cache_hit) ))
  ccache_miss0=$(ccache_count cache_miss)
else
  cached+=" no ccache,"
fi
[ -z "$alone_cache" ] || cached+=" $(count_files "$alone_cache") sources passed alone before,"
for t in main asan; do
  [ ! -s "build-ci/$t/.ninja_log" ] || cached+=" build-ci/$t from an earlier run,"
done
[ ! -f ui/node_modules/.vextorin-lock.sha256 ] || cached+=" ui/node_modules,"
[ ! -f ui/.build/dist.sha256 ] || cached+=" ui/dist,"
cached+=" npm cache ${npm_config_cache:+$(count_files "$npm_config_cache")} files"
echo "=== $cores"
echo "=== $cached"
# The test builds link about a hundred programs each: mold does it in a
# fraction of ld's time. The start and package commands keep the default.
command -v mold >/dev/null && toolchain+=(-DCMAKE_EXE_LINKER_FLAGS=-fuse-ld=mold)

if [ -f ui/package.json ]; then
  t=$(now); cpu; c=$CPU
  bash scripts/ui.sh || { echo "UI build failed"; echo "0 passed, 1 failed"; exit 1; }
  phase "ui: install and build" "$t" "$c"
fi

passed=0; failed=0; status=0
configure_and_build() {  # build dir, cmake args...: 0 when built
  local dir="$1"; shift
  if ! cmake -S "$ROOT" -B "$dir" -G Ninja ${toolchain[@]+"${toolchain[@]}"} "$@" >"$dir.configure.log" 2>&1; then
    cat "$dir.configure.log"; return 1
  fi
  cmake --build "$dir" -j "$JOBS"
}
run_tests() {  # name, build dir, ctest args...
  local name="$1" dir="$2"; shift 2
  echo "=== $name: tests"
  (cd "$dir" && ctest --output-on-failure -j "$JOBS" "$@") 2>&1 | tee "$dir.ctest.log"
  count_tests "$dir.ctest.log"
}
count_tests() {  # ctest log
  local log="$1" line total nfail
  line="$(grep -E '[0-9]+% tests passed, [0-9]+ tests? failed out of [0-9]+' "$log" | tail -1)"
  if [ -z "$line" ]; then
    if grep -q "No tests were found" "$log"; then return; fi
    failed=$((failed+1)); status=1; return
  fi
  nfail="$(sed -E 's/.* ([0-9]+) tests? failed out of ([0-9]+).*/\1/' <<<"$line")"
  total="$(sed -E 's/.* failed out of ([0-9]+).*/\1/' <<<"$line")"
  passed=$((passed + total - nfail)); failed=$((failed + nfail))
  [ "$nfail" -eq 0 ] || status=1
}

echo "=== format: C and C++ sources"
t=$(now); cpu; c=$CPU
if bash scripts/format.sh --check >build-ci/format.log 2>&1; then
  passed=$((passed+1))
else
  head -n 60 build-ci/format.log; echo "Not formatted: run scripts/format.sh"
  failed=$((failed+1)); status=1
fi
phase "format check" "$t" "$c"
# The other compiles run beside the main build and then beside the main
# tests, the UI's tests and the browser tests, which mostly wait on peers,
# timers and the browser; at the lowest priority, so they take only what the
# rest leaves idle. First the unit tests' build under AddressSanitizer and
# UndefinedBehaviorSanitizer, the one build every unit test runs in, then
# every source (test bodies aside) and every fuzz target compiled on its own
# with clang, as the fuzz build configures it, without batching or
# precompiled headers: a missing include fails, and so does code clang
# refuses. Syntax only; the sanitizer build has compiled every fuzz target
# and replays its seeds.
# The sanitizer tests start as soon as their build is done and the main tests
# have ended (programs of both trees may share fixed names), beside the UI's
# tests and the browser tests, at the usual priority where root can give it
# back: tests that wait on timers must not starve.
# A source that passed alone before is not parsed again while it and every
# file it reads are unchanged (kept per user, so a fresh clone hits too).
rm -f build-ci/asan.built build-ci/asan.ctest.log build-ci/alone.ok build-ci/main.tests.done
(
  renice -n 19 -p "$BASHPID" >/dev/null 2>&1 || true
  t=$(now); cpu; c=$CPU
  if configure_and_build build-ci/asan -DCMAKE_BUILD_TYPE=Debug -DVX_TEST_SETTINGS=ON -DVX_BUILD_TESTS=ON \
       -DVX_WERROR=ON "-DCMAKE_CXX_FLAGS_DEBUG=-g1" -DVX_SANITIZE=ON -DVX_BUILD_SHELL=OFF; then
    touch build-ci/asan.built
  fi
  phase "sanitizers: build (beside, nice 19)" "$t" "$c"
  if [ -f build-ci/asan.built ]; then
    (
      renice -n 0 -p "$BASHPID" >/dev/null 2>&1 || true
      while [ ! -e build-ci/main.tests.done ]; do sleep 1; done
      t=$(now); cpu; c=$CPU
      (cd build-ci/asan && ctest --output-on-failure -j "$JOBS" -L unit) >build-ci/asan.ctest.log 2>&1
      phase "sanitizers: unit tests (beside)" "$t" "$c"
    ) &
  fi
  t=$(now); cpu; c=$CPU
  if cmake -S "$ROOT" -B build-ci/alone -G Ninja -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
       -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVX_FUZZ=ON -DVX_TEST_SETTINGS=ON -DVX_WERROR=ON -DCMAKE_UNITY_BUILD=OFF \
       -DCMAKE_EXPORT_COMPILE_COMMANDS=ON >build-ci/alone.configure.log 2>&1 &&
     python3 scripts/compile_alone.py build-ci/alone "$ROOT" "$JOBS" ${alone_cache:+"$alone_cache"} >build-ci/alone.log 2>&1; then
    touch build-ci/alone.ok
  fi
  phase "sources alone: clang (beside, nice 19)" "$t" "$c"
  wait
) >build-ci/beside.log 2>&1 </dev/null &
beside=$!

# Test builds read the test hosts' endpoints and keys from the environment;
# the start and package commands build without that. A compiler warning
# fails either build. The unit tests' programs are the sanitizer build's.
echo "=== main: configure and build"
main_built=0
t=$(now); cpu; c=$CPU
if configure_and_build build-ci/main -DCMAKE_BUILD_TYPE=Release -DVX_TEST_SETTINGS=ON -DVX_BUILD_TESTS=ON -DVX_WERROR=ON \
     -DVX_UNIT_TESTS=OFF; then
  main_built=1
else
  failed=$((failed+1)); status=1
fi
phase "main: configure and build" "$t" "$c"
echo "=== hardening: flags of the built programs"
if bash scripts/hardening_check.sh build-ci/main/bin; then passed=$((passed+1)); else failed=$((failed+1)); status=1; fi

t=$(now); cpu; c=$CPU
[ $main_built -eq 0 ] || run_tests "main" build-ci/main
phase "main: tests" "$t" "$c"
touch build-ci/main.tests.done

if [ -f ui/package.json ]; then
  echo "=== ui: unit tests"
  t=$(now); cpu; c=$CPU
  (cd ui && npx vitest run) 2>&1 | tee build-ci/ui-unit.log
  phase "ui: unit tests" "$t" "$c"
  line="$(sed -E 's/\x1b\[[0-9;]*m//g' build-ci/ui-unit.log | grep -E '^ +Tests +' | tail -1)"
  if [ -n "$line" ]; then
    p="$(grep -oE '[0-9]+ passed' <<<"$line" | grep -oE '[0-9]+' || echo 0)"
    f="$(grep -oE '[0-9]+ failed' <<<"$line" | grep -oE '[0-9]+' || echo 0)"
    passed=$((passed + p)); failed=$((failed + f)); [ "$f" -eq 0 ] || status=1
  else
    failed=$((failed+1)); status=1
  fi
  # The import rules and the formatter check count as one suite each.
  t=$(now); cpu; c=$CPU
  for check in lint format:check; do
    echo "=== ui: $check"
    if (cd ui && npm run --silent "$check"); then passed=$((passed+1)); else failed=$((failed+1)); status=1; fi
  done
  phase "ui: lint and format check" "$t" "$c"
  echo "=== ui: end-to-end tests"
  t=$(now); cpu; c=$CPU
  webhost="$ROOT/build-ci/main/bin/vextorin-webhost"
  [ -x "$webhost" ] && export VX_WEBHOST="$webhost"
  (cd ui && node e2e/run.mjs) 2>&1 | tee build-ci/ui-e2e.log
  phase "ui: end-to-end tests" "$t" "$c"
  line="$(grep -E '^[0-9]+ passed, [0-9]+ failed' build-ci/ui-e2e.log | tail -1)"
  if [ -n "$line" ]; then
    p="$(sed -E 's/^([0-9]+) passed.*/\1/' <<<"$line")"
    f="$(sed -E 's/^[0-9]+ passed, ([0-9]+) failed.*/\1/' <<<"$line")"
    passed=$((passed + p)); failed=$((failed + f)); [ "$f" -eq 0 ] || status=1
  else
    failed=$((failed+1)); status=1
  fi
fi

t=$(now)
wait $beside
phase "waiting for the phases beside" "$t"

echo "=== sanitizers: unit tests (built and run beside the rest)"
if [ -f build-ci/asan.built ]; then
  cat build-ci/asan.ctest.log 2>/dev/null
  count_tests build-ci/asan.ctest.log
else
  grep -vE '^\[[0-9]+/[0-9]+\] ' build-ci/beside.log | tail -n 80
  failed=$((failed+1)); status=1
fi
echo "=== sources alone: each compiled by itself with clang (beside the rest)"
if [ -f build-ci/alone.ok ]; then
  tail -n 1 build-ci/alone.log
  passed=$((passed+1))
else
  cat build-ci/alone.configure.log build-ci/alone.log 2>/dev/null | tail -n 200
  failed=$((failed+1)); status=1
fi

echo "=== $cores"
if [ -n "${ccache_miss0:-}" ]; then
  hits=$(( $(ccache_count direct_cache_hit) + $(ccache_count preprocessed_cache_hit) - ccache_hits0 ))
  misses=$(( $(ccache_count cache_miss) - ccache_miss0 ))
  echo "=== $cached; this run: ccache $hits hits, $misses misses"
else
  echo "=== $cached"
fi
echo "=== phase times (wall clock: start and end from the start of the run; CPU: user and system time)"
mmss() { printf '%d:%02d' $(($1 / 60)) $(($1 % 60)); }
printf '  %-42s %6s   %6s  %6s  %6s\n' "phase" "start" "end" "wall" "CPU"
sort -t'|' -k2,2n -s "$PHASES" | while IFS='|' read -r name from to used; do
  line="$(printf '  %-42s %6s - %6s  %6s' "$name" "$(mmss "$from")" "$(mmss "$to")" "$(mmss $((to - from)))")"
  [ -z "$used" ] || line+="$(printf '  %6s' "$(mmss "$used")")"
  echo "$line"
done
cpu
printf '  %-42s %24s  %6s\n' "whole run" "$(mmss "$(now)")" "$(mmss "$CPU")"
echo "$passed passed, $failed failed"
exit $status
