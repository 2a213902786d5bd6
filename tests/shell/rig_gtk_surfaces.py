"""GTK's own surfaces draw whole with every drawing path: for the automatic
choice, `cpu` and `gpu` in turn, the real window opens its File menu with a
click, Help > About from it with the keys, and a save dialog from the page;
a screenshot of the screen (as the X server shows it) must show each one
drawn, not a black box, and once it is closed, the window drawn again where
it was. Each surface is opened, closed and at once opened again first: each
open shows, and each of the page's calls for a save dialog gets its dialog
and, cancelled, its answer. Every wait has its bound and fails when it runs
out. Runs under rig_run.sh like the other rig scenarios."""

import json
import os
import subprocess
import sys
import time

import rig

GRAB = os.path.join(os.path.dirname(os.path.abspath(__file__)), "screen_grab.py")
PATHS = ("auto", "cpu", "gpu")
# Bounds: a surface opens, draws and closes within seconds on an idle machine; these leave room for two
# loaded cores and a first open in a new home, and a surface that misses one fails loudly.
OPEN_S, STILL_S, CLOSE_S = 30, 30, 15


def grab(path):
    subprocess.run(["/usr/bin/python3", GRAB, "grab", path], check=True)
    return path


def changed(before, after, box=()):
    out = subprocess.run(["/usr/bin/python3", GRAB, "changed", before, after, *map(str, box)],
                         check=True, capture_output=True, text=True)
    return json.loads(out.stdout)


def search(*args):
    """The X windows xdotool finds (none is no failure here)."""
    return set(subprocess.run(["xdotool", "search", *map(str, args)], capture_output=True, text=True).stdout.split())


def windows(w):
    """The window's shown X windows: the main one and whatever surface is open (a menu, a dialog)."""
    return search("--onlyvisible", "--pid", w.proc.pid)


def showing(w, focus, rest):
    """The surface's windows once it shows and nothing else has opened beside it (the File menu on the way
    to About): with `focus`, the ones of that name."""
    new = windows(w) - rest
    return new and (not focus or new <= search("--onlyvisible", "--name", focus)) and new


def at_rest(w, shot, what):
    """Grabs the screen until it holds still and shows the page as the page draws itself (drawn, nothing
    over it, no change on its way); the last grab is kept as `shot`."""
    seen = {}

    def drawn():
        still(w, shot, what)
        w.page("snapshot")
        seen.update(shows(shot, os.path.join(w.rig, f"{w.n}.png"), w.origin))
        return seen["differ"] < 0.002 and changed(shot, grab(shot + ".again.png"))["changed"] == 0

    try:
        w.until(drawn, STILL_S, what)
    except rig.Fail as e:
        raise rig.Fail(f"{e} (the screen differs from the page's own drawing: {seen})")
    os.remove(shot + ".again.png")


def shows(screen, page, origin):
    out = subprocess.run(["/usr/bin/python3", GRAB, "shows", screen, page, *map(str, origin)],
                         check=True, capture_output=True, text=True)
    return json.loads(out.stdout)


def still(w, shot, what):
    """Grabs the screen until two grabs in a row are the same; the last is kept as `shot`."""
    prev = shot + ".prev.png"
    grab(prev)

    def same():
        if changed(prev, grab(shot))["changed"] == 0:
            return True
        os.replace(shot, prev)
        return False

    w.until(same, STILL_S, what)
    os.remove(prev)
    return shot


def focus_on(w, ids):
    # The keys go to the surface: with no window manager, a dialog is given the focus by hand.
    w.xdo("windowfocus", "--sync", sorted(ids)[-1])


def open_close(w, path, name, open_it, focus, rest, round_):
    """Opens a surface, waits until its window shows, closes it with Escape and waits until it has gone;
    the seconds each took."""
    t = time.monotonic()
    open_it()
    ids = w.until(lambda: showing(w, focus, rest), OPEN_S, f"the {name} to open ({path}, {round_})")
    opened = time.monotonic() - t
    if focus:
        focus_on(w, ids)
    w.key("Escape")
    t = time.monotonic()
    w.until(lambda: windows(w) == rest, CLOSE_S, f"the {name} to close on Escape ({path}, {round_})")
    return opened, time.monotonic() - t


def surface(w, path, name, open_it, focus, answers=None):
    """Opens a surface as a person does, checks it is drawn, closes it with Escape and checks that the
    window is drawn again where it was. `answers`: a page expression for the answers the page's calls
    got so far, when each open is a call of the page's."""
    before = os.path.join(w.art, f"{path}-{name}-before.png")
    shot = os.path.join(w.art, f"{path}-{name}.png")
    rest = windows(w)
    # Opened once and closed, then at once again (while the first may still be on its way out), as a person
    # who changes their mind does: each open shows.
    times = [open_close(w, path, name, open_it, focus, rest, r) for r in ("first open", "open again at once")]
    print(f"{path}: the {name} opened in " + ", then ".join(f"{o:.1f} s (closed in {c:.1f} s)" for o, c in times),
          flush=True)
    # The screen at rest before acting, as a person sees it: the page drawn, its fonts in.
    w.page("await document.fonts.ready; return true;")
    at_rest(w, before, f"the screen at rest before the {name} opens ({path})")
    open_it()
    ids = w.until(lambda: showing(w, focus, rest), OPEN_S, f"the {name} to open ({path})")
    still(w, shot, f"the {name} to draw and hold still ({path})")
    c = changed(before, shot)
    w.check(c["box"] is not None and c["box"][2] * c["box"][3] > 4000, f"{path}: the {name} shows ({c['box']})")
    w.check(c["black"] < 0.5, f"{path}: the {name} draws whole ({c['black']:.0%} of what changed is black, at {c['box']})")
    if focus:
        focus_on(w, ids)
    w.key("Escape")
    w.until(lambda: windows(w) == rest, CLOSE_S, f"the {name} to close on Escape ({path})")
    gone = os.path.join(w.art, f"{path}-{name}-closed.png")
    left = {}

    def redrawn():
        left["c"] = changed(before, grab(gone), c["box"] or ())
        return left["c"]["changed"] < 100

    w.check(w.soon(redrawn, STILL_S), f"{path}: closed, the {name} leaves nothing behind ({left.get('c')})")
    if answers:
        # Each call of the page's got its dialog and its answer: false, as each was cancelled.
        got = w.wait(f"const a = {answers}; return a.length >= 3 && a;", f"the page's calls to answer ({path})",
                     CLOSE_S)
        w.check(got == [False] * 3, f"{path}: each of the page's calls got its dialog, then 'cancelled' ({got})")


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
        # The menu bar lies above the page: its first entry, File, at its left. The pointer rests at its
        # empty right end, over nothing that changes under it (a button the calibration left it on would
        # change as the pointer leaves).
        file_menu = (w.origin[0] + 22, w.origin[1] // 2)
        w.xdo("mousemove", w.size[0] - 40, w.origin[1] // 2)

        def open_file_menu():
            w.xdo("mousemove", *file_menu)
            w.xdo("click", 1)

        surface(w, path, "File menu", open_file_menu, None)

        surface(w, path, "About dialog", lambda: (open_file_menu(), w.key("Left", "Down", "Return")), "^About")
        w.page("window.__rigSaved = []; return true;")
        surface(w, path, "file chooser", lambda: w.page(
            "void window.__VEXTORIN__.invoke('save_text_file', {filename: 'surfaces.md', contents: 'x', "
            "title: 'Save Surfaces'}).then((a) => __rigSaved.push(a), (e) => __rigSaved.push(String(e))); "
            "return true;"), "^Save Surfaces", "window.__rigSaved")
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
