#!/usr/bin/env bash
# Writes this user's development desktop entry for a built program
# (vextorin-dev.desktop, "Vextorin (development build)"): a name of its own,
# so it never hides the package's entry. It becomes the handler of "xuqa"
# links only where the package is not installed; there the package's entry
# keeps them.
#   desktop_entry.sh <program> <icon>
# Exec names the program as it is when its path has no character that desktop
# entries reserve; xdg-open's generic mode (no desktop environment set) takes
# Exec word by word and keeps quotes, so a path that would need them is
# reached through a link under the user's data directory.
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
  # Still reserved characters (in the data directory itself): quoted the way
  # desktop environments read it; generic xdg-open cannot.
  # Inside the quotes \ " ` $ take a backslash; the value's own escaping then
  # doubles every backslash; a literal % is %%.
  exec_path="\"$(printf '%s' "$exec_path" | sed -e 's/\\/\\\\\\\\/g' -e 's/["`$]/\\\\&/g' -e 's/%/%%/g')\""
fi
icon="$(printf '%s' "$icon" | sed -e 's/\\/\\\\/g')"
entry=vextorin-dev.desktop
package_entry=""
IFS=: read -ra dirs <<<"${XDG_DATA_DIRS:-/usr/local/share:/usr/share}"
for d in "${dirs[@]}"; do
  [ -f "$d/applications/ai.gorvel.xuqa.desktop" ] && { package_entry="$d/applications/ai.gorvel.xuqa.desktop"; break; }
done
# Beside the package the development entry declares no link scheme: the
# user's own entries come first when the desktop looks for a handler.
while IFS= read -r line; do
  case "$line" in
    Name=*) printf '%s (development build)\n' "$line" ;;
    Exec=*) printf 'Exec=%s %%u\n' "$exec_path" ;;
    Icon=*) printf 'Icon=%s\n' "$icon" ;;
    MimeType=*) [ -n "$package_entry" ] || printf '%s\n' "$line" ;;
    *) printf '%s\n' "$line" ;;
  esac
done <"$(dirname "$0")/../src/shell/ai.gorvel.xuqa.desktop" >"$apps/$entry"
# Earlier start commands wrote the package's own name for this build: that
# entry, when it still points here, goes.
old="$apps/ai.gorvel.xuqa.desktop"
if [ -f "$old" ] && grep -qxF "Exec=$exec_path %u" "$old"; then rm -f "$old"; fi
command -v update-desktop-database >/dev/null && update-desktop-database "$apps" || true
if [ -z "$package_entry" ]; then
  command -v xdg-mime >/dev/null && xdg-mime default "$entry" x-scheme-handler/xuqa || true
else
  echo "desktop_entry.sh: xuqa links stay with the installed package ($package_entry)" >&2
fi
