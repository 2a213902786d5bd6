#!/usr/bin/env bash
# Formats the C and C++ sources with clang-format (.clang-format at the top).
# With --check it changes nothing and fails when a file is not formatted.
# One pinned version, the same on Debian 12 and 13 (the test command installs
# it): each release's default clang-format lays some lines out differently.
set -euo pipefail
cd "$(dirname "$0")/.."
mode=(-i)
[ "${1:-}" = "--check" ] && mode=(--dry-run --Werror)
if git -c safe.directory="$PWD" rev-parse --is-inside-work-tree >/dev/null 2>&1; then
  # Tracked files and new ones not yet added (ignored ones left out).
  mapfile -t files < <(git -c safe.directory="$PWD" ls-files --cached --others --exclude-standard '*.cpp' '*.hpp' '*.c' '*.h')
else
  mapfile -t files < <(find src tools tests bench -name '*.cpp' -o -name '*.hpp' -o -name '*.c' -o -name '*.h')
fi
[ ${#files[@]} -gt 0 ] || exit 0
formatter=clang-format-19
command -v "$formatter" >/dev/null ||
  { echo "format.sh: $formatter is not installed (bash scripts/deps.sh --tests installs it)" >&2; exit 1; }
printf '%s\0' "${files[@]}" | xargs -0 -n 64 -P "$(nproc)" "$formatter" "${mode[@]}"
