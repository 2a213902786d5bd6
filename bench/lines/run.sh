#!/usr/bin/env bash
# Read time of one long line through LineReader, in small writes beside one
# write (no peer: the two patterns are the comparison).
# The reader is built from the tree's sources, as the release build's flags
# would (-O2), with nothing else of the program.
#   bench/lines/run.sh [rounds]
set -euo pipefail
HERE="$(cd "$(dirname "$0")" && pwd)"
SRC="$(cd "$HERE/../../src" && pwd)"
bin="$(mktemp)"
trap 'rm -f "$bin"' EXIT
"${CXX:-g++}" -std=c++20 -O2 -I "$SRC" "$HERE/long_line.cpp" "$SRC/util/lines.cpp" "$SRC/util/io.cpp" \
  "$SRC/util/os_error.cpp" -lfmt -pthread -o "$bin"
"$bin" "${1:-5}"
