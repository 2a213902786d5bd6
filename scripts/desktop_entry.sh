#!/usr/bin/env bash
# Writes this user's desktop entry for a built program and makes it the
# handler of "xuqa" links, so links opened by the desktop reach its window.
#   desktop_entry.sh <program> <icon>
# Exec names the program as it is when its path has no character the Desktop
# Entry specification reserves; xdg-open's generic mode (no desktop
# environment set) takes Exec word by word and keeps quotes, so a path that
# would need them is reached through a link under the user's data directory.
set -euo pipefail
prog="$(realpath -s "$1")"; icon="$(realpath -s "$2")"
data="${XDG_DATA_HOME:-$HOME/.local/share}"
apps="$data/applications"
mkdir -p "$apps"

reserved='[[:space:]"'"'"'\\<>~|&;$*?#()`%]'
exec_path="$prog"
if [[ "$exec_path" =~ $reserved ]]; then
  link="$data/ai.gorvel.xuqa/bin/vextorin"
  mkdir -p "$(dirname "$link")"
  ln -sfn "$prog" "$link"
  exec_path="$link"
fi
if [[ "$exec_path" =~ $reserved ]]; then
  # Still reserved characters (in the data directory itself): quoted as the
  # specification says, which desktop environments read; generic xdg-open cannot.
  # Inside the quotes \ " ` $ take a backslash; the value's own escaping then
  # doubles every backslash; a literal % is %%.
  exec_path="\"$(printf '%s' "$exec_path" | sed -e 's/\\/\\\\\\\\/g' -e 's/["`$]/\\\\&/g' -e 's/%/%%/g')\""
fi
icon="$(printf '%s' "$icon" | sed -e 's/\\/\\\\/g')"
while IFS= read -r line; do
  case "$line" in
    Exec=*) printf 'Exec=%s %%u\n' "$exec_path" ;;
    Icon=*) printf 'Icon=%s\n' "$icon" ;;
    *) printf '%s\n' "$line" ;;
  esac
done <"$(dirname "$0")/../src/shell/ai.gorvel.xuqa.desktop" >"$apps/ai.gorvel.xuqa.desktop"
command -v update-desktop-database >/dev/null && update-desktop-database "$apps" || true
command -v xdg-mime >/dev/null && xdg-mime default ai.gorvel.xuqa.desktop x-scheme-handler/xuqa || true
