#!/usr/bin/env bash
# Formats the C and C++ sources with clang-format (.clang-format at the top).
# With --check it changes nothing and fails when a file is not formatted.
set -euo pipefail
cd "$(dirname "$0")/.."
mode=(-i)
[ "${1:-}" = "--check" ] && mode=(--dry-run --Werror)
if git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
  # Tracked files and new ones not yet added (ignored ones left out).
  mapfile -t files < <(git ls-files --cached --others --exclude-standard '*.cpp' '*.hpp' '*.c' '*.h')
else
  mapfile -t files < <(find src tools tests bench -name '*.cpp' -o -name '*.hpp' -o -name '*.c' -o -name '*.h')
fi
[ ${#files[@]} -gt 0 ] || exit 0
printf '%s\0' "${files[@]}" | xargs -0 -n 64 -P "$(nproc)" clang-format "${mode[@]}"
