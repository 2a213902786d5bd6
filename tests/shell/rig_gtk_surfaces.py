"""GTK's own surfaces draw whole with every drawing path: for the automatic
choice, `cpu` and `gpu` in turn, the real window opens its File menu with a
click, Help > About from it with the keys, and a save dialog from the page;
a screenshot of the screen (as the X server shows it) must show each one
drawn, not a black box, and once it is closed, the window drawn again where
it was. Runs under rig_run.sh like the other rig scenarios."""

import json
import os
import subprocess
import sys

import rig

GRAB = os.path.join(os.path.dirname(os.path.abspath(__file__)), "screen_grab.py")
PATHS = ("auto", "cpu", "gpu")


def grab(path):
    subprocess.run(["/usr/bin/python3", GRAB, "grab", path], check=True)
    return path


def changed(before, after, box=()):
    out = subprocess.run(["/usr/bin/python3", GRAB, "changed", before, after, *map(str, box)],
                         check=True, capture_output=True, text=True)
    return json.loads(out.stdout)


def surface(w, path, name, open_it, focus):
    """Opens a surface, waits as a person does until it shows and holds still, checks it is drawn,
    closes it with Escape and checks that the window is drawn again where it was."""
    before = os.path.join(w.art, f"{path}-{name}-before.png")
    shot = os.path.join(w.art, f"{path}-{name}.png")
    # The screen at rest first (the page's fonts in, nothing moving), as a person sees it before acting:
    # once the surface has been opened and closed, so that what the page shows after its window lost
    # the focus once is not taken for a remnant of the surface.
    grab(before)
    open_it()
    w.soon(lambda: changed(before, grab(shot))["changed"] > 4000, 10)
    if focus:
        ids = w.xdo("search", "--onlyvisible", "--name", focus).split()
        if ids:
            w.xdo("windowfocus", "--sync", ids[-1])
    w.key("Escape")
    w.page("await document.fonts.ready; return true;")
    grab(before)
    w.soon(lambda: changed(before, grab(shot))["changed"] == 0 or not grab(before), 10)
    open_it()
    last = {}

    def shown():
        c = changed(before, grab(shot))
        big = c["box"] is not None and c["box"][2] * c["box"][3] > 4000
        if big and last.get("c") == c:
            return c
        last["c"] = c if big else None
        return None

    c = w.until(shown, 30, f"the {name} to show ({path})")
    w.check(c["black"] < 0.5, f"{path}: the {name} draws whole ({c['black']:.0%} of what changed is black, at {c['box']})")
    # The keys go to the surface: with no window manager, a dialog is given the focus by hand.
    if focus:
        ids = w.xdo("search", "--onlyvisible", "--name", focus).split()
        if ids:
            w.xdo("windowfocus", "--sync", ids[-1])
    w.key("Escape")
    gone = os.path.join(w.art, f"{path}-{name}-closed.png")
    left = {}

    def redrawn():
        left["c"] = changed(before, grab(gone), c["box"])
        return left["c"]["changed"] < 100

    w.check(w.soon(redrawn, 10), f"{path}: closed, the {name} leaves nothing behind ({left.get('c')})")


def one_path(binary, art, path):
    if path == "auto":
        os.environ.pop("VEXTORIN_RENDERING", None)
    else:
        os.environ["VEXTORIN_RENDERING"] = path
    try:
        w = rig.Window(binary, art, (1280, 832))
    except rig.Fail as e:
        print(f"FAIL: {path}: {e}", flush=True)
        return [str(e)]
    try:
        # The menu bar lies above the page: its first entry, File, at its left.
        file_menu = (w.origin[0] + 22, w.origin[1] // 2)

        def open_file_menu():
            w.xdo("mousemove", *file_menu)
            w.xdo("click", 1)

        surface(w, path, "File menu", open_file_menu, None)

        surface(w, path, "About dialog", lambda: (open_file_menu(), w.key("Left", "Down", "Return")), "^About")
        surface(w, path, "file chooser", lambda: w.page(
            "void window.__VEXTORIN__.invoke('save_text_file', {filename: 'surfaces.md', contents: 'x', "
            "title: 'Save Surfaces'}).catch(() => {}); return true;"), "^Save Surfaces")
    except rig.Fail as e:
        print("FAIL:", e, flush=True)
        w.failures.append(str(e))
        w.shot(f"{path}-fail")
    finally:
        w.close()
    return w.failures


def main():
    binary, art = sys.argv[1], sys.argv[2]
    subprocess.run(["ip", "link", "set", "lo", "up"], check=True)
    failures = []
    for path in PATHS:
        sub = os.path.join(art, path)
        os.makedirs(sub, exist_ok=True)
        failures += one_path(binary, sub, path)
    if failures:
        print(f"{len(failures)} check(s) failed; screenshots in {art}")
        sys.exit(1)
    print("all checks held")


main()
