#!/usr/bin/env bash
# Builds everything and runs every suite: the unit tests once, in the build
# under AddressSanitizer and UndefinedBehaviorSanitizer; the other tests (and
# the few unit tests that read whether the sanitizers are on) in the main
# build, which builds only what they, the window, the browser tests and the
# hardening check need. What needs no build of the other runs beside it, and
# the suites that mostly wait (on peers, timers, the browser) run side by
# side where they cannot collide.
# It says first which cores and jobs it uses and what it found cached; its
# closing lines give each suite's count, each phase's wall time (when it
# started and ended, from the start of the run, so overlapping phases show as
# such) and CPU time (user and system, of the phase's own processes); the
# last line is "N passed, M failed, K skipped".
set -uo pipefail
cd "$(dirname "$0")/.."
ROOT="$PWD"
# CPU: user and system seconds of this (sub)shell and of the children it
# waited for; a subshell starts from none.
cpu() {
  local f="${TMPDIR:-/tmp}/vx-test-times.$BASHPID"
  times >"$f"
  CPU="$(awk '{ gsub(/s/, ""); split($1, u, "m"); split($2, s, "m"); t += u[1] * 60 + u[2] + s[1] * 60 + s[2] }
              END { printf "%.0f", t }' "$f")"
  rm -f "$f"
}
# The phases run in a process group of their own, which Ctrl-C or a kill of
# this command ends whole: the background compiles too, which would
# otherwise go on writing build-ci/ beside the next run.
if [ "${VX_TEST_PHASES:-}" != "$PPID" ]; then
  started=$(date +%s)
  bash scripts/deps.sh --tests || { echo "0 passed, 1 failed, 0 skipped"; exit 1; }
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
RESULTS=build-ci/results.log
: >"$PHASES"; : >"$RESULTS"
now() { echo $(( $(date +%s) - T0 )); }
# phase NAME COMMAND...: runs COMMAND in a subshell of its own, which then
# notes the phase's line of the closing table: its start and end, and the CPU
# time of that subshell and of every process it waited for (a fork starts
# with no children's time, so phases beside it do not count here).
phase() {
  local name="$1"; shift
  (
    t=$(now)
    "$@"; rc=$?
    cpu
    echo "$name|$t|$(now)|$CPU" >>"$PHASES"
    exit $rc
  )
}
echo "packages (deps.sh --tests)|0|$(now)|${VX_TEST_DEPS_CPU:-}" >>"$PHASES"
# result SUITE PASSED FAILED SKIPPED: one line per suite, summed at the end
# (the suites run in subshells, beside each other).
result() { echo "$1|$2|$3|$4" >>"$RESULTS"; }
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

configure() {  # build dir, cmake args...: 0 when configured
  local dir="$1"; shift
  cmake -S "$ROOT" -B "$dir" -G Ninja ${toolchain[@]+"${toolchain[@]}"} "$@" >"$dir.configure.log" 2>&1 ||
    { cat "$dir.configure.log"; return 1; }
}
ctest_result() {  # suite, ctest log
  local log="$2" line total nfail nskip
  line="$(grep -E '[0-9]+% tests passed, [0-9]+ tests? failed out of [0-9]+' "$log" | tail -1)"
  if [ -z "$line" ]; then
    grep -q "No tests were found" "$log" || result "$1" 0 1 0
    return
  fi
  nfail="$(sed -E 's/.* ([0-9]+) tests? failed out of ([0-9]+).*/\1/' <<<"$line")"
  total="$(sed -E 's/.* failed out of ([0-9]+).*/\1/' <<<"$line")"
  # CTest counts a skipped test among the passed ones and lists it apart.
  nskip="$(grep -cE '^[[:space:]]*[0-9]+ - .* \(Skipped\)$' "$log")"
  result "$1" $((total - nfail - nskip)) "$nfail" "$nskip"
}
# A suite's output goes to its log, shown whole once every suite has ended
# (they run beside each other).
rm -f build-ci/*.log.shown build-ci/asan.built build-ci/main.tests.done build-ci/main.built
logs=()
show_later() { logs+=("$@"); }

format_check() {
  if bash scripts/format.sh --check >build-ci/format.log 2>&1; then
    result "format" 1 0 0
  else
    echo "Not formatted: run scripts/format.sh" >>build-ci/format.log
    result "format" 0 1 0
  fi
}
ui_checks() {  # the import rules and the formatter check count as one suite each
  local check
  for check in lint format:check; do
    echo "=== ui: $check"
    if (cd ui && npm run --silent "$check"); then result "ui $check" 1 0 0; else result "ui $check" 0 1 0; fi
  done
}
ui_unit() {
  (cd ui && npx vitest run) >build-ci/ui-unit.log 2>&1
  local line p f s
  line="$(sed -E 's/\x1b\[[0-9;]*m//g' build-ci/ui-unit.log | grep -E '^ +Tests +' | tail -1)"
  [ -n "$line" ] || { result "ui unit" 0 1 0; return; }
  p="$(grep -oE '[0-9]+ passed' <<<"$line" | grep -oE '[0-9]+' || echo 0)"
  f="$(grep -oE '[0-9]+ failed' <<<"$line" | grep -oE '[0-9]+' || echo 0)"
  s="$(grep -oE '[0-9]+ (skipped|todo)' <<<"$line" | awk '{ n += $1 } END { print n + 0 }')"
  result "ui unit" "$p" "$f" "$s"
}
ui_e2e() {
  local webhost="$ROOT/build-ci/main/bin/vextorin-webhost" line
  [ -x "$webhost" ] && export VX_WEBHOST="$webhost"
  (cd ui && node e2e/run.mjs) >build-ci/ui-e2e.log 2>&1
  line="$(grep -E '^[0-9]+ passed, [0-9]+ failed' build-ci/ui-e2e.log | tail -1)"
  [ -n "$line" ] || { result "ui e2e" 0 1 0; return; }
  result "ui e2e" "$(sed -E 's/^([0-9]+) passed.*/\1/' <<<"$line")" \
    "$(sed -E 's/^[0-9]+ passed, ([0-9]+) failed.*/\1/' <<<"$line")" \
    "$(grep -oE '[0-9]+ skipped' <<<"$line" | grep -oE '[0-9]+' || echo 0)"
}

# The C and C++ format check needs nothing built: it runs beside the UI's build.
echo "=== format: C and C++ sources (beside)"
phase "format check (beside)" format_check &
pids=($!)
show_later build-ci/format.log

if [ -f ui/package.json ]; then
  ui_build() { bash scripts/ui.sh; }
  if ! phase "ui: install and build" ui_build; then
    echo "UI build failed"; wait; echo "0 passed, 1 failed, 0 skipped"; exit 1
  fi
fi

# The unit tests' build, under AddressSanitizer and UndefinedBehaviorSanitizer
# with clang, runs beside everything at the lowest priority, taking what the
# rest leaves idle. Its sources are compiled one per compile, without
# batching or a precompiled header (only the test programs' bodies are
# batched and precompiled): as it builds with warnings as errors, it is also
# the proof that each source compiles on its own with clang. What it does
# not build (the window, the web host) is then compiled alone, syntax only,
# as the fuzz build configures it; a source that passed alone before,
# unchanged with every file it reads, is not parsed again (kept per user, so
# a fresh clone hits too). The sanitizer build also replays every fuzz
# target's seeds.
# Its tests start once the main tests have ended (programs of both trees may
# share fixed names), at the usual priority where root can give it back:
# tests that wait on timers must not starve.
asan_build() {
  configure build-ci/asan -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=Debug \
    -DVX_TEST_SETTINGS=ON -DVX_BUILD_TESTS=ON -DVX_WERROR=ON "-DCMAKE_CXX_FLAGS_DEBUG=-g1" -DVX_SANITIZE=ON \
    -DVX_BUILD_SHELL=OFF -DCMAKE_UNITY_BUILD=OFF -DVX_UNITY_TESTS=ON -DCMAKE_EXPORT_COMPILE_COMMANDS=ON &&
    cmake --build build-ci/asan -j "$JOBS" >build-ci/asan.build.log 2>&1 && touch build-ci/asan.built
}
asan_tests() {
  renice -n 0 -p "$BASHPID" >/dev/null 2>&1 || true
  while [ ! -e build-ci/main.tests.done ]; do sleep 1; done
  (cd build-ci/asan && ctest --output-on-failure -j "$JOBS" -L unit) >build-ci/asan.ctest.log 2>&1
  ctest_result "sanitizers" build-ci/asan.ctest.log
}
alone() {
  local built=()
  [ ! -f build-ci/asan.built ] || built=(--built build-ci/asan)
  if configure build-ci/alone -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo \
       -DVX_FUZZ=ON -DVX_TEST_SETTINGS=ON -DVX_WERROR=ON -DCMAKE_UNITY_BUILD=OFF -DCMAKE_EXPORT_COMPILE_COMMANDS=ON &&
     python3 scripts/compile_alone.py ${built[@]+"${built[@]}"} build-ci/alone "$ROOT" "$JOBS" ${alone_cache:+"$alone_cache"} \
       >build-ci/alone.log 2>&1; then
    result "sources alone" 1 0 0
  else
    result "sources alone" 0 1 0
  fi
}
(
  renice -n 19 -p "$BASHPID" >/dev/null 2>&1 || true
  if phase "sanitizers: build (beside, nice 19)" asan_build; then
    phase "sanitizers: unit tests (beside)" asan_tests &
  else
    result "sanitizer build" 0 1 0
  fi
  phase "sources alone: clang (beside, nice 19)" alone
  wait
) </dev/null &
pids+=($!)
show_later build-ci/asan.build.log build-ci/asan.ctest.log build-ci/alone.log

# The UI's checks and unit tests need only its installed modules.
if [ -f ui/package.json ]; then
  (
    phase "ui: lint and format check (beside)" ui_checks >build-ci/ui-lint.log 2>&1
    phase "ui: unit tests (beside)" ui_unit
  ) </dev/null &
  pids+=($!)
  show_later build-ci/ui-lint.log build-ci/ui-unit.log
fi

# Test builds read the test hosts' endpoints and keys from the environment;
# the start and package commands build without that. A compiler warning
# fails either build. The unit tests' programs are the sanitizer build's.
# The web host is built first: the browser tests start with it, beside the
# rest of the build and the main tests.
echo "=== main: configure and build"
main_webhost() {
  configure build-ci/main -DCMAKE_BUILD_TYPE=Release -DVX_TEST_SETTINGS=ON -DVX_BUILD_TESTS=ON -DVX_WERROR=ON \
    -DVX_UNIT_TESTS=OFF && cmake --build build-ci/main -j "$JOBS" --target vextorin-webhost
}
main_rest() { cmake --build build-ci/main -j "$JOBS" && touch build-ci/main.built; }
phase "main: configure, build the web host" main_webhost
if [ -f ui/package.json ]; then
  echo "=== ui: end-to-end tests (beside)"
  phase "ui: end-to-end tests (beside)" ui_e2e </dev/null &
  pids+=($!)
  show_later build-ci/ui-e2e.log
fi
phase "main: build the rest" main_rest || result "main build" 0 1 0
main_tests() {
  echo "=== hardening: flags of the built programs"
  if bash scripts/hardening_check.sh build-ci/main/bin; then result "hardening" 1 0 0; else result "hardening" 0 1 0; fi
  echo "=== main: tests"
  (cd build-ci/main && ctest --output-on-failure -j "$JOBS") >build-ci/main.ctest.log 2>&1
  ctest_result "main" build-ci/main.ctest.log
}
if [ -f build-ci/main.built ]; then
  phase "main: hardening check and tests" main_tests
  show_later build-ci/main.ctest.log
fi
touch build-ci/main.tests.done
# What still runs beside is now what the run waits for: it gets the usual
# priority back (where root may raise it), or other work on the same cores
# would starve a build at nice 19 for hours. Parents first, so what they
# start meanwhile inherits it.
renice_tree() {
  renice -n 0 -p "$1" >/dev/null 2>&1 || true
  local child
  for child in $(ps -o pid= --ppid "$1" 2>/dev/null); do renice_tree "$child"; done
}
for p in "${pids[@]}"; do renice_tree "$p"; done

t=$(now)
wait "${pids[@]}"
echo "waiting for the phases beside|$t|$(now)|" >>"$PHASES"

for log in "${logs[@]}"; do
  [ -s "$log" ] || continue
  echo "=== ${log#build-ci/}"
  # A build's log is long: its errors and its last lines.
  case "$log" in
    *.build.log) grep -vE '^\[[0-9]+/[0-9]+\] ' "$log" | tail -n 200 ;;
    *) cat "$log" ;;
  esac
done

echo "=== $cores"
if [ -n "${ccache_miss0:-}" ]; then
  hits=$(( $(ccache_count direct_cache_hit) + $(ccache_count preprocessed_cache_hit) - ccache_hits0 ))
  misses=$(( $(ccache_count cache_miss) - ccache_miss0 ))
  echo "=== $cached; this run: ccache $hits hits, $misses misses"
else
  echo "=== $cached"
fi
echo "=== suites (passed, failed, skipped)"
awk -F'|' '{ printf "  %-42s %6d %6d %6d\n", $1, $2, $3, $4 }' "$RESULTS"
echo "=== phase times (wall clock: start and end from the start of the run; CPU: user and system time of the phase's own processes)"
mmss() { printf '%d:%02d' $(($1 / 60)) $(($1 % 60)); }
printf '  %-42s %6s   %6s  %6s  %6s\n' "phase" "start" "end" "wall" "CPU"
sort -t'|' -k2,2n -s "$PHASES" | while IFS='|' read -r name from to used; do
  line="$(printf '  %-42s %6s - %6s  %6s' "$name" "$(mmss "$from")" "$(mmss "$to")" "$(mmss $((to - from)))")"
  [ -z "$used" ] || line+="$(printf '  %6s' "$(mmss "$used")")"
  echo "$line"
done
cpu
printf '  %-42s %24s  %6s\n' "whole run (packages aside)" "$(mmss "$(now)")" "$(mmss "$CPU")"
totals="$(awk -F'|' '{ p += $2; f += $3; s += $4 } END { print p + 0, f + 0, s + 0 }' "$RESULTS")"
read -r passed failed skipped <<<"$totals"
echo "$passed passed, $failed failed, $skipped skipped"
[ "$failed" -eq 0 ]
