#!/usr/bin/env bash
# The window with a German system locale and a French page, under Xvfb in a
# namespace with no route out: GTK's file chooser reads wholly French (its
# columns, its sidebar after a resize, the types, sizes and dates of its
# rows), and a name that cannot resolve comes back in the libc's English.
#   locale_test.sh <vextorin-smoke> <locale.js>
set -euo pipefail
BIN="$1"; SCRIPT="$2"
if [ "$(id -u)" -ne 0 ] || ! command -v Xvfb >/dev/null || ! command -v xauth >/dev/null || ! command -v dbus-run-session >/dev/null; then
  echo "needs root, Xvfb, xauth and dbus-run-session"; exit 1
fi
for mo in /usr/share/locale/fr/LC_MESSAGES/gtk30.mo /usr/share/locale/de/LC_MESSAGES/gtk30.mo; do
  [ -f "$mo" ] || { echo "needs $mo"; exit 1; }
done
ART="$(mktemp -d)"; trap 'rm -rf "$ART"' EXIT
mkdir -p "$ART/locales" "$ART/home" "$ART/rt"; chmod 700 "$ART/rt"
for l in de_DE fr_FR; do
  localedef -i "$l" -f UTF-8 "$ART/locales/$l.UTF-8" >/dev/null 2>&1 || [ -d "$ART/locales/$l.UTF-8" ] ||
    { echo "localedef could not build $l.UTF-8"; exit 1; }
done
# The list's rows: a small text, a program and an old file.
head -c 339 /dev/zero | tr '\0' 'a' >"$ART/home/notes.txt"
cp /bin/true "$ART/home/tool"
head -c 19500 /dev/zero | tr '\0' 'b' >"$ART/home/old.txt"
touch -d "2020-03-05 12:00" "$ART/home/old.txt"
cat >"$ART/inner.sh" <<INNER
set -u
ip link set lo up
unset LC_ALL LC_MESSAGES
# A desktop's language list too: it must not steer GTK's words from the page's.
export LANGUAGE=de:en LANG=de_DE.UTF-8 LOCPATH="$ART/locales" GTK_USE_PORTAL=0
export VEXTORIN_SMOKE_SCRIPT="$SCRIPT" VEXTORIN_SMOKE_OUT="$ART" XDG_RUNTIME_DIR="$ART/rt"
export XDG_DATA_HOME="$ART/data" HOME="$ART/home" LIBGL_ALWAYS_SOFTWARE=1 NO_AT_BRIDGE=1
"$BIN"
INNER
timeout 170 unshare -n bash "$(dirname "$0")/../xvfb_run.sh" "-screen 0 1400x900x24 -nolisten tcp" \
  dbus-run-session -- bash "$ART/inner.sh" >"$ART/log" 2>&1 || true
fail() { cat "$ART/log"; echo "FAIL: $*"; exit 1; }
[ -s "$ART/result.json" ] || fail "no result"
[ -s "$ART/chooser.txt" ] || fail "the file chooser was not read"
cat "$ART/result.json"; echo; cat "$ART/chooser.txt"
python3 - "$ART/result.json" "$ART/chooser.txt" "$ART/save-buttons.txt" <<'PY'
import json, sys
r = json.load(open(sys.argv[1]))
# GTK writes sizes and times with narrow and no-break spaces.
chooser = open(sys.argv[2]).read().replace("\u00a0", " ").replace("\u202f", " ")
buttons = open(sys.argv[3]).read()
bad = []
def check(cond, what):
    if not cond: bad.append(what)
check(r.get("languagePicked") is True, "the language picker was found")
err = r.get("resolveError", "")
check(err.startswith("Could not connect to nothing.invalid:443: ") and
      any(t in err for t in ("Temporary failure in name resolution", "Name or service not known")),
      "the resolver's text in English: " + err)
scan = r.get("scanError", "")
check("nothing.invalid" in scan and
      any(t in scan for t in ("Temporary failure in name resolution", "Name or service not known")),
      "the port scan's resolver text in English: " + scan)
lines = chooser.splitlines()
columns = next((l for l in lines if l.startswith("columns:")), "")
rows = [l for l in lines if l.startswith("row:")]
places = [l[len("place: "):] for l in lines if l.startswith("place: ")]
check(all(w in columns for w in ("Nom", "Taille", "Type", "Modifié")), "French columns: " + columns)
row = lambda name: next((l for l in rows if f"| {name} |" in l), "")
check("339 octets" in row("notes.txt") and "Texte" in row("notes.txt"), "a text file's size and type: " + row("notes.txt"))
check("Programme" in row("tool"), "a program's type: " + row("tool"))
check("19,5 Ko" in row("old.txt") and "5 mars 2020" in row("old.txt"), "an old file's size and date: " + row("old.txt"))
check("Autres emplacements" in places and "Dossier personnel" in places, "French places after a resize: " + repr(places))
german = [w for w in ("Letzte", "Größe", "Bytes", "Programm |", "Zuletzt verwendet", "Persönlicher Ordner", "Andere Orte", "Abbrechen", "Mär") if w in chooser + buttons]
check(not german, "German left in the dialog: " + repr(german))
if bad:
    print("FAIL:", "; ".join(bad)); sys.exit(1)
PY
echo "locale ok"
