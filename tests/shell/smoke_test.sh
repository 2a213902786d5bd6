#!/usr/bin/env bash
# The real window under Xvfb inside a network namespace with no route out:
# the page loads under its policy, one command round trip, one event, a
# second launch through xdg-open and the desktop entry hands its link to the
# running instance, a save dialog carries the page's title, quitting and
# closing with a serial session connected (on a socat pty) ask first, and a
# screenshot is kept under the build dir as a CI artefact.
#   smoke_test.sh <vextorin-smoke> <smoke.js> <artefact dir>
set -euo pipefail
BIN="$1"; SCRIPT="$2"; ART="$3"
if [ "$(id -u)" -ne 0 ] || ! command -v Xvfb >/dev/null || ! command -v xauth >/dev/null || ! command -v dbus-run-session >/dev/null; then
  echo "needs root, Xvfb, xauth and dbus-run-session"; exit 1
fi
rm -rf "$ART"; mkdir -p "$ART/rt"; chmod 700 "$ART/rt"
# The page script learns the serial device's path from a line put before it.
{ printf 'const smokeTty = "%s";\n' "$ART/tty-dev"; cat "$SCRIPT"; } >"$ART/smoke.js"
SRC="$(cd "$(dirname "$0")/../.." && pwd)"
ENTRY="$SRC/scripts/desktop_entry.sh" ICON="$SRC/icons/128x128.png"
command -v xdg-open >/dev/null || { echo "needs xdg-open (xdg-utils)"; exit 1; }

# A Chinese locale of the test's own, so GTK's dialogs can follow the page.
mkdir -p "$ART/locales"
localedef -i zh_CN -f UTF-8 "$ART/locales/zh_CN.UTF-8" >/dev/null 2>&1 || true

cat >"$ART/inner.sh" <<INNER
set -u
ip link set lo up
export VEXTORIN_SMOKE_SCRIPT="$ART/smoke.js" VEXTORIN_SMOKE_OUT="$ART" XDG_RUNTIME_DIR="$ART/rt"
export XDG_DATA_HOME="$ART/data" HOME="$ART" LIBGL_ALWAYS_SOFTWARE=1 NO_AT_BRIDGE=1 LOCPATH="$ART/locales"
socat pty,raw,echo=0,link="$ART/tty-dev" pty,raw,echo=0,link="$ART/tty-peer" &
tty_pair=\$!
for _ in \$(seq 100); do [ -e "$ART/tty-peer" ] && break; sleep 0.05; done
exec 3<>"$ART/tty-peer"  # the device's far end stays open, so the line stays up
"$BIN" 3>&- &
first=\$!
for _ in \$(seq 900); do [ -e "$ART/loaded" ] && break; sleep 0.1; done
# A second launch with a link, as a desktop without a desktop environment
# opens it: generic xdg-open reads the desktop entry the start command writes
# (here for a path with a space) and starts the program, which hands the link
# to the running window and exits.
sleep 1
unset XDG_CURRENT_DESKTOP DESKTOP_SESSION XDG_SESSION_DESKTOP KDE_FULL_SESSION GNOME_DESKTOP_SESSION_ID
export BROWSER=false
mkdir -p "$ART/with space" && ln -sfn "$BIN" "$ART/with space/vextorin"
bash "$ENTRY" "$ART/with space/vextorin" "$ICON"
timeout 20 xdg-open 'xuqa://check?id=smoke123&v=1#k=key' || echo "second launch failed: \$?"
wait \$first
kill \$tty_pair
INNER
# No route out: a fresh namespace with loopback only.
timeout 170 unshare -n bash "$(dirname "$0")/../xvfb_run.sh" "-screen 0 1400x900x24 -nolisten tcp" \
  dbus-run-session -- bash "$ART/inner.sh" >"$ART/log" 2>&1 || { cat "$ART/log"; echo "FAIL: window run"; exit 1; }

[ -s "$ART/result.json" ] || { cat "$ART/log"; echo "FAIL: no result"; exit 1; }
[ -d "$ART/data/ai.gorvel.xuqa/webkit" ] && [ ! -e "$ART/data/$(basename "$BIN")" ] ||
  { echo "FAIL: the web view's data is not under the application data directory"; exit 1; }
python3 - "$ART/result.json" <<'PY'
import json, sys
r = json.load(open(sys.argv[1]))
print(json.dumps(r)[:2000])
def check(cond, what):
    if not cond:
        print("FAIL:", what); sys.exit(1)
check(r.get("bridge") == "object", "bridge present")
check(r.get("pageViolations") == [], "the page loads without policy violations")
check(r.get("title") == "Vextorin", "page title")
check(r.get("inner") == [1280, 832], "window inner size 1280 x 832")
check(r.get("shellSize") == {"width": 1280, "height": 832}, "granted shell query answers")
check(r.get("origin") == "vextorin://app", "page from the asset scheme")
check(r.get("npcap") is True, "round trip is_npcap_available")
check(isinstance(r.get("interfaces"), list) and any(i["name"] == "lo" for i in r["interfaces"]), "list_interfaces has lo")
check(r.get("argError") == "invalid args `host` for command `ping_check`: command ping_check missing required key host", "argument error text")
check("copied" in r and r["copied"] is None, "copy_text through the GTK clipboard")
check(r.get("writeError") == "Writing is allowed only to a file chosen in the save dialog", "no write to an unchosen path")
check(str(r.get("openError", "")).startswith("Not allowed to open this URL"), "file URL not opened")
check(r.get("aclError") == "Command clipboard:write_text not allowed by ACL", "ACL refusal")
check(r.get("pingLines", 0) >= 1, "ping://data event")
check(r.get("inlineRan") is False, "inline script refused")
check(r.get("fetchBlocked") is True, "foreign connection refused")
check("connect-src" in r.get("violations", []), "connect-src violation reported")
check(any(v.startswith("script-src") for v in r.get("violations", [])), "script-src violation reported")
check(r.get("stayed") is True, "navigation away from the asset scheme refused")
check(r.get("deepLinks") == [["xuqa://check?id=smoke123&v=1#k=key"]], "second launch handed its link over")
check(r.get("serialConnected") == 1, "a serial session connected")
check(r.get("languagePicked") is True, "the language picker was found")
PY
[ "$(cat "$ART/save-title.txt" 2>/dev/null)" = "Save Smoke Report" ] ||
  { echo "FAIL: the save dialog's title: $(cat "$ART/save-title.txt" 2>/dev/null)"; exit 1; }
# Quit asked and was cancelled, the program stayed; closing asked and ended it.
# The page chose Chinese: the save dialog opens at home (no documents folder
# here), never in the working folder, and the window's own texts follow.
[ "$(cat "$ART/save-folder.txt" 2>/dev/null)" = "$ART" ] ||
  { echo "FAIL: the save dialog's folder: $(cat "$ART/save-folder.txt" 2>/dev/null)"; exit 1; }
# GTK's own buttons of the save dialog follow the page's language too.
case "$(cat "$ART/save-buttons.txt" 2>/dev/null)" in
  *取消*保存*) ;;
  *) echo "FAIL: the save dialog's buttons in the page's language: $(cat "$ART/save-buttons.txt" 2>/dev/null)"; exit 1 ;;
esac
# The menu bar as the window shows it (built in English before the page chose):
# its titles and the File menu's items.
want_menu="文件 编辑 帮助
关闭窗口 退出"
[ "$(cat "$ART/menu.txt" 2>/dev/null)" = "$want_menu" ] ||
  { echo "FAIL: the menu bar in the page's language: $(cat "$ART/menu.txt" 2>/dev/null)"; exit 1; }
want="quit: 1 个已连接的终端会话将会结束。
close: 1 个已连接的终端会话将会结束。"
[ "$(cat "$ART/close.txt" 2>/dev/null)" = "$want" ] ||
  { echo "FAIL: closing with a connected session: $(cat "$ART/close.txt" 2>/dev/null)"; exit 1; }
[ -s "$ART/screenshot.png" ] || { echo "FAIL: no screenshot"; exit 1; }
# In the dark theme the native select is drawn dark: its inner pixels are dark
# on average (a light toolkit background under light text made it unreadable).
python3 - "$ART/result.json" "$ART/screenshot.png" <<'PY'
import json, struct, sys, zlib
r = json.load(open(sys.argv[1]))
if r.get("colorScheme") != "dark" or not r.get("selectRect"):
    print("FAIL: dark theme with the interface selector:", r.get("colorScheme"), r.get("selectRect")); sys.exit(1)

def read_png(path):
    data = open(path, "rb").read()
    assert data[:8] == b"\x89PNG\r\n\x1a\n"
    pos, idat, w = 8, b"", 0
    while pos < len(data):
        n, kind = struct.unpack(">I4s", data[pos:pos + 8])
        body = data[pos + 8:pos + 8 + n]
        if kind == b"IHDR":
            w, h, depth, ctype = struct.unpack(">IIBB", body[:10])
            assert depth == 8 and ctype in (2, 6), (depth, ctype)
            bpp = 3 if ctype == 2 else 4
        elif kind == b"IDAT":
            idat += body
        pos += 12 + n
    raw, rows, prev, stride = zlib.decompress(idat), [], None, w * bpp
    for y in range(h):
        f, line = raw[y * (stride + 1)], bytearray(raw[y * (stride + 1) + 1:(y + 1) * (stride + 1)])
        for i in range(stride):
            a = line[i - bpp] if i >= bpp else 0
            b = prev[i] if prev else 0
            c = prev[i - bpp] if prev and i >= bpp else 0
            if f == 1: line[i] = (line[i] + a) & 255
            elif f == 2: line[i] = (line[i] + b) & 255
            elif f == 3: line[i] = (line[i] + (a + b) // 2) & 255
            elif f == 4:
                p = a + b - c; pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
                line[i] = (line[i] + (a if pa <= pb and pa <= pc else b if pb <= pc else c)) & 255
        rows.append(line); prev = line
    return w, bpp, rows

w, bpp, rows = read_png(sys.argv[2])
scale = r.get("devicePixelRatio") or 1
x, y, sw, sh = (int(v * scale) for v in r["selectRect"])
lum = []
for yy in range(y + sh // 4, y + 3 * sh // 4):
    for xx in range(x + sw // 10, x + 9 * sw // 10):
        px = rows[yy][xx * bpp:xx * bpp + 3]
        lum.append(0.3 * px[0] + 0.59 * px[1] + 0.11 * px[2])
mean = sum(lum) / len(lum)
print("interface selector mean luminance in the dark theme:", round(mean, 1))
if mean > 110:
    print("FAIL: the native select is drawn light in the dark theme"); sys.exit(1)
PY
echo "smoke ok; screenshot: $ART/screenshot.png"
