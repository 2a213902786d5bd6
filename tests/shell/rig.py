"""Drives the real window with real X input (xdotool) and reads back what the
page shows through the smoke hook's rig folder (VEXTORIN_SMOKE_RIG).

Adding a scenario: write tests/shell/rig_<name>.py with

    import rig
    def scenario(w):          # w: a started Window
        w.goto("/terminal")   # setup may use the page's bridge (w.page)...
        w.click(w.el("button", "Open serial console"))  # ...the gestures under test are real input
        w.check(w.wait("...js expression...", "what it waits for"), "what must hold")
    rig.main(scenario, size=(1024, 600))

and register it in tests/shell/CMakeLists.txt with rig_run.sh (as the other
rig_* tests). It runs inside a fresh network namespace (loopback only) under
its own Xvfb: start peers on 127.0.0.1 only. Conditions instead of sleeps,
each with its own bound: w.wait() polls a page expression and w.until() a
Python one until it comes true, and fail the scenario (Fail) when the bound
runs out; w.ask() and w.soon() ask whether one comes true in time and answer
what they saw, for a check (w.check) to judge: a wait that ran out never
lets the scenario go on as if it had been met. Page
expressions are bodies of async functions with the helpers of PRELUDE in
scope; `return` what you want back (JSON-serialisable). On a failed check a
screenshot and the page's text are kept in the artefact folder.
"""

import atexit
import json
import os
import shlex
import shutil
import signal
import socket
import subprocess
import sys
import time

GRAB = os.path.join(os.path.dirname(os.path.abspath(__file__)), "screen_grab.py")
# Helpers every page expression can use.
PRELUDE = r"""
const shown = (e) => !!e && e.getClientRects().length > 0 && getComputedStyle(e).visibility !== "hidden";
const named = (e) => (e.getAttribute("aria-label") || e.textContent || e.getAttribute("title") || "").trim();
// The shown element matching `sel` whose name (aria-label, text or title) is `text`, or starts with it
// when `text` ends with "*"; under `root` when given.
const el = (sel, text, root = document) => root ? [...root.querySelectorAll(sel)].find((e) => shown(e) &&
  (text === undefined || (text.endsWith("*") ? named(e).startsWith(text.slice(0, -1)) : named(e) === text))) : undefined;
// The field a label names.
const field = (text) => [...document.querySelectorAll("label")].filter(shown)
  .map((l) => l.textContent.trim().startsWith(text) ? (l.control || l.querySelector("input,select,textarea")) : null)
  .find((e) => e) || [...document.querySelectorAll("[aria-label]")].find((e) => shown(e) && e.getAttribute("aria-label") === text);
const box = (e) => { const r = e.getBoundingClientRect(); return { x: r.x, y: r.y, w: r.width, h: r.height }; };
// The part of the viewport an element's ancestors let it show (up to the first fixed layer).
const room = (e) => {
  let top = 0, left = 0, bottom = innerHeight, right = innerWidth;
  for (let a = e.parentElement, f = getComputedStyle(e).position === "fixed"; a && !f; a = a.parentElement) {
    const s = getComputedStyle(a);
    f = s.position === "fixed";
    if (s.overflowX !== "visible" || s.overflowY !== "visible") {
      const c = a.getBoundingClientRect();
      top = Math.max(top, c.top); left = Math.max(left, c.left);
      bottom = Math.min(bottom, c.bottom); right = Math.min(right, c.right);
    }
  }
  return { top, left, bottom, right };
};
// Whether the whole element is in sight: inside the viewport and every clipping ancestor, not covered.
// With `lines`, a text taller than its room: whether its first lines (of 1rem each) are.
const whole = (e, lines) => {
  if (!shown(e)) return false;
  const full = e.getBoundingClientRect();
  const r = lines ? new DOMRect(full.x, full.y, full.width, Math.min(full.height, lines * 16)) : full;
  const c = room(e);
  if (r.top < c.top - 0.5 || r.left < c.left - 0.5 || r.bottom > c.bottom + 0.5 || r.right > c.right + 0.5) return false;
  const hit = document.elementFromPoint(r.left + r.width / 2, r.top + r.height / 2);
  return !!hit && (hit === e || e.contains(hit));
};
// The nearest ancestor that scrolls and has more than it shows.
const scroller = (e) => { for (let a = e.parentElement; a; a = a.parentElement) { const s = getComputedStyle(a);
  if (/(auto|scroll)/.test(s.overflowY) && a.scrollHeight > a.clientHeight + 1) return a; } return null; };
const focused = () => { const a = document.activeElement; return a ? a.tagName + (a.className && typeof a.className === "string" ? "." + a.className.split(" ").slice(0, 2).join(".") : "") : null; };
"""


class Fail(Exception):
    pass


class Window:
    def __init__(self, binary, art, size):
        self.art = art
        self.size = size
        self.rig = os.path.join(art, "rig")
        shutil.rmtree(self.rig, ignore_errors=True)  # answers of an earlier run would be taken for this one's
        os.makedirs(self.rig)
        self.n = 0
        self.failures = []
        self.origin = None
        env = dict(os.environ)
        rt = os.path.join(art, "rt")
        os.makedirs(rt, mode=0o700, exist_ok=True)
        # A home of its own, apart from the artefacts: a file dialog shows the home, and the screenshots and
        # the log written beside it would keep changing what it lists.
        self.home = os.path.join(art, "home")
        os.makedirs(self.home, exist_ok=True)
        env.update(VEXTORIN_SMOKE_RIG=self.rig, XDG_RUNTIME_DIR=rt, HOME=self.home,
                   XDG_DATA_HOME=os.path.join(art, "data"), XDG_CONFIG_HOME=os.path.join(art, "config"),
                   XDG_CACHE_HOME=os.path.join(art, "cache"), LIBGL_ALWAYS_SOFTWARE="1", NO_AT_BRIDGE="1")
        self.log = open(os.path.join(art, "window.log"), "w")
        self.proc = subprocess.Popen([binary], env=env, stdout=self.log, stderr=subprocess.STDOUT)
        atexit.register(self.close)
        self.until(lambda: os.path.exists(os.path.join(self.rig, "loaded")), 90, "the page to load")
        self.xid = self.until(self._find_window, 30, "the window")
        # The window fills the screen, as a small laptop's would.
        self.xdo("windowmove", self.xid, 0, 0)
        self.xdo("windowsize", self.xid, *size)
        self.wait(f"return Math.abs(innerWidth - {size[0]}) < 40 && !!document.querySelector('nav, main')",
                  "the page laid out at the window's size")
        self._calibrate()

    # -- plumbing --
    def xdo(self, *args):
        return subprocess.run(["xdotool", *map(str, args)], check=True, capture_output=True, text=True).stdout.strip()

    def _find_window(self):
        try:
            ids = self.xdo("search", "--onlyvisible", "--pid", self.proc.pid).split()
        except subprocess.CalledProcessError:
            return None
        best = None
        for xid in ids:
            geo = self.xdo("getwindowgeometry", "--shell", xid)
            g = dict(line.split("=", 1) for line in geo.splitlines() if "=" in line)
            area = int(g["WIDTH"]) * int(g["HEIGHT"])
            if area > 10000 and (best is None or area > best[0]):
                best = (area, xid)
        return best and best[1]

    def until(self, pred, seconds, what):
        end = time.monotonic() + seconds
        while True:
            v = pred()
            if v:
                return v
            if time.monotonic() > end:
                raise Fail(f"timed out waiting for {what}")
            time.sleep(0.05)

    def soon(self, pred, seconds=10):
        """Whether a Python condition comes true within `seconds`: a question, for w.check (or a test that
        something does not happen) to judge; to wait for what must come, use until()."""
        end = time.monotonic() + seconds
        while True:
            if pred():
                return True
            if time.monotonic() > end:
                return False
            time.sleep(0.05)

    def page(self, body, timeout=30):
        """Runs `body` (an async function body) in the page; returns what it returns."""
        self.n += 1
        base = os.path.join(self.rig, str(self.n))
        with open(base + ".tmp", "w") as f:
            f.write(body if body == "snapshot" else PRELUDE + body)
        os.rename(base + ".tmp", base + ".js")
        self.until(lambda: os.path.exists(base + ".json") or self.proc.poll() is not None, timeout, "the page's answer")
        if self.proc.poll() is not None:
            raise Fail(f"the window ended ({self.proc.returncode})")
        with open(base + ".json") as f:
            answer = json.load(f)
        if "error" in answer:
            raise Fail(f"page script failed: {answer['error']}\n{body}")
        return answer["ok"]

    def wait(self, body, what, seconds=20):
        """Polls a page expression until it answers something true and returns it; fails (Fail) when it has
        not within `seconds`."""
        v = self.ask(body, seconds)
        if not v:
            raise Fail(f"timed out waiting for {what} ({seconds} s; the page answered {v!r})")
        return v

    def ask(self, body, seconds):
        """What a page expression answers once it is true within `seconds`, or its last answer: a question,
        for w.check (or a test that something does not happen) to judge."""
        end = time.monotonic() + seconds
        while True:
            v = self.page(body)
            if v or time.monotonic() > end:
                return v
            time.sleep(0.1)

    def _calibrate(self):
        # Where the page's (0, 0) is on the screen: the pointer at a known point, read back by the page.
        self.page("window.__rigMoves = []; if (!window.__rigMoving) addEventListener('mousemove', (e) => "
                  "window.__rigMoves.push([e.clientX, e.clientY, e.screenX, e.screenY])); window.__rigMoving = true; "
                  "return true;")
        # Two moves, so that the pointer moves wherever it was. Either one's event is read, known by where on
        # the screen it was: the page may see the second only many seconds later (while its first drawing on
        # the GPU path is still under way), and it makes up moves of its own after a layout.
        x, y = self.size[0] // 2, self.size[1] // 2
        self.xdo("mousemove", x, y)
        self.xdo("mousemove", x + 3, y + 3)
        seen = (f"return window.__rigMoves.find((m) => (m[2] === {x} && m[3] === {y}) || "
                f"(m[2] === {x + 3} && m[3] === {y + 3})) || null;")
        got = self.ask(seen, 10)
        if not got:
            raise Fail(f"timed out waiting for the pointer at {x}, {y} seen by the page (10 s; it saw "
                       f"{self.page('return window.__rigMoves;')})")
        self.origin = (got[2] - got[0], got[3] - got[1])

    # -- finding --
    def el(self, sel, text=None, root="document"):
        """A page expression for the shown element matching `sel` named `text` under the page expression
        `root` (see PRELUDE's el)."""
        return f"el({json.dumps(sel)}, {json.dumps(text) if text is not None else 'undefined'}, {root})"

    def field(self, label):
        return f"field({json.dumps(label)})"

    def box(self, expr, seconds=15):
        b = self.ask(f"const e = {expr}; return e ? box(e) : null;", seconds)
        if not b:
            raise Fail(f"not found within {seconds} s: {expr}")
        return b

    def at(self, expr, dx=0.5, dy=0.5):
        b = self.box(expr)
        return (round(self.origin[0] + b["x"] + b["w"] * dx), round(self.origin[1] + b["y"] + b["h"] * dy))

    # -- input --
    def click(self, expr, double=False, button=1, then=()):
        """Clicks the element's centre, first turning the wheel to bring it whole into sight, as a person would.
        `then`: what the hands do straight after, as more xdotool commands in the same run (a quick typist's
        keys), so that no start of another program puts a pause between them."""
        self.box(expr)
        if not self.reach(expr):
            raise Fail(f"not in reach to click: {expr}")
        # where it has come to rest (a scroll may still be landing)
        x, y = self.until(lambda: (lambda a: a if a == self.at(expr) else None)(self.at(expr)), 5, f"{expr} at rest")
        self.xdo("mousemove", x, y)
        if double:
            # as a person double-clicks: two presses well inside the double-click time; what follows comes
            # straight after the second (xdotool's --repeat would wait its delay after it too)
            self.xdo("click", button, "sleep", 0.12, "click", button, *then)
        else:
            self.xdo("click", button, *then)

    def wheel(self, expr, down=True, notches=3):
        x, y = self.at(expr)
        self.xdo("mousemove", x, y)
        self.xdo("click", "--repeat", notches, "--delay", 40, 5 if down else 4)

    def type(self, text, delay=60):
        self.xdo("type", "--delay", delay, text)

    def key(self, *keys):
        self.xdo("key", "--delay", 60, *keys)

    def reach(self, expr, notches=1, rounds=10, lines=None):
        """Whether the element is whole in sight (with `lines`, its first lines), at once or after the wheel
        turns over what scrolls it."""
        self.box(expr)  # there first: one that shows a moment after the gesture that asks for it is waited for
        lines = json.dumps(lines)
        for _ in range(rounds):
            if self.page(f"const e = {expr}; return !!e && whole(e, {lines});"):
                return True
            s = self.page(f"const e = {expr}; const s = e && scroller(e); if (!s) return null; "
                          "const r = s.getBoundingClientRect(), c = room(s), b = e.getBoundingClientRect(); "
                          "const top = Math.max(r.top, c.top), bottom = Math.min(r.bottom, c.bottom); "
                          "const left = Math.max(r.left, c.left), right = Math.min(r.right, c.right); "
                          "return { x: (left + right) / 2, y: (top + bottom) / 2, down: b.bottom > Math.min(bottom, room(e).bottom) };")
            if not s:
                return False
            before = self.page(f"return scroller({expr}).scrollTop;")
            self.xdo("mousemove", round(self.origin[0] + s["x"]), round(self.origin[1] + s["y"]))
            self.xdo("click", "--repeat", notches, "--delay", 40, 5 if s["down"] else 4)
            # The wheel scrolls smoothly: look again once the scroll has moved and come to rest.
            moved = f"const s = scroller({expr}); const a = s ? s.scrollTop : null; await new Promise((r) => setTimeout(r, 120)); " \
                    f"return a !== {before} && s && s.scrollTop === a;"
            self.wait(moved, f"the wheel to move and rest the scroller of {expr}", 10)
        return bool(self.page(f"const e = {expr}; return !!e && whole(e, {lines});"))

    # -- checks --
    def check(self, cond, what):
        if cond:
            print("ok:", what, flush=True)
            return True
        print("FAIL:", what, flush=True)
        self.failures.append(what)
        self.shot(f"fail-{len(self.failures)}")
        return False

    def shot(self, name):
        # The screen as the X server shows it (GTK's own windows too) and the page as it draws itself.
        try:
            subprocess.run(["/usr/bin/python3", GRAB, "grab", os.path.join(self.art, f"{name}-screen.png")],
                           check=True, timeout=30)
        except Exception as e:
            print("no screen grab:", e, flush=True)
        try:
            self.page("snapshot")
            os.replace(os.path.join(self.rig, f"{self.n}.png"), os.path.join(self.art, f"{name}.png"))
            text = self.page("return location.hash + '\\n' + document.body.innerText.slice(0, 3000) + '\\nfocus: ' + focused();")
            with open(os.path.join(self.art, f"{name}.txt"), "w") as f:
                f.write(text)
        except Exception as e:  # a screenshot is a help, never the failure
            print("no screenshot:", e, flush=True)

    def goto(self, route):
        self.page(f"location.hash = {json.dumps('#' + route)}; return true;")

    def close(self):
        """Ends the window and waits for its own processes (the web and network processes, which end once it
        has gone): the next run starts with none of them still writing to its folder."""
        if self.proc.poll() is not None:
            return
        family = descendants(self.proc.pid)
        self.proc.send_signal(signal.SIGTERM)
        try:
            self.proc.wait(10)
        except subprocess.TimeoutExpired:
            self.proc.kill()
            self.proc.wait()
        end = time.monotonic() + 10
        for p in family:
            while os.path.exists(f"/proc/{p}") and time.monotonic() < end:
                time.sleep(0.05)
            if os.path.exists(f"/proc/{p}"):
                print(f"a process of the window's ({p}) outlived it by 10 s: ended", flush=True)
                try:
                    os.kill(p, signal.SIGKILL)
                except ProcessLookupError:
                    pass


def descendants(pid):
    """The processes below `pid`: its children, theirs, and so on."""
    children = {}
    for p in filter(str.isdigit, os.listdir("/proc")):
        try:
            with open(f"/proc/{p}/stat") as f:
                stat = f.read()
        except OSError:
            continue
        children.setdefault(int(stat[stat.rindex(")") + 2:].split()[1]), []).append(int(p))
    out, todo = [], [pid]
    while todo:
        for c in children.get(todo.pop(), []):
            out.append(c)
            todo.append(c)
    return out


# The first pane's terminal has the keys: the page put them there and the window has the keyboard (a window
# manager hands it back a moment after a question of the window goes).
KEYS_IN_TERMINAL = "return document.hasFocus() && !!document.activeElement?.closest('[data-pane=pane-0] .xterm')"


def windows(w):
    """The window's shown top-level windows: the main one, and a menu or question when one is open."""
    try:
        return w.xdo("search", "--onlyvisible", "--pid", w.proc.pid).split()
    except Exception:
        return []


def close_with_pointer(w, then=(), double=False):
    """File > Close Window with the pointer: the keys stay where they were. `then`: what the hands do
    straight after, in the same xdotool run; `double`: the item double-clicked, as a hurried user does."""
    w.xdo("mousemove", w.origin[0] + 22, w.origin[1] // 2)
    w.xdo("click", 1)
    menu = w.until(lambda: [x for x in windows(w) if x != w.xid] or None, 5, "the File menu")[0]
    g = dict(line.split("=", 1) for line in w.xdo("getwindowgeometry", "--shell", menu).splitlines() if "=" in line)
    # Close Window is the menu's first item.
    w.xdo("mousemove", int(g["X"]) + 30, int(g["Y"]) + 14)
    if double:
        w.xdo("click", 1, "sleep", 0.12, "click", 1, *then)
    else:
        w.xdo("click", 1, *then)


def free_port():
    """A TCP port on loopback that nothing listens on now."""
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def received(path):
    """What a test device has written to its file so far."""
    try:
        with open(path, "rb") as f:
            return f.read().decode("latin-1")
    except FileNotFoundError:
        return ""


def spawn(cmd, **kw):
    """A peer process that ends with the scenario."""
    p = subprocess.Popen(cmd if isinstance(cmd, list) else shlex.split(cmd), **kw)
    atexit.register(lambda: p.poll() is None and (p.terminate(), p.wait()))
    return p


def main(scenario, size=(1280, 832)):
    """Runs inside rig_run.sh: argv = <vextorin-smoke> <artefact dir>."""
    binary, art = sys.argv[1], sys.argv[2]
    subprocess.run(["ip", "link", "set", "lo", "up"], check=True)
    w = None
    try:
        w = Window(binary, art, size)
        scenario(w)
    except Fail as e:
        print("FAIL:", e, flush=True)
        if w:
            w.failures.append(str(e))
            w.shot("fail-end")
        else:
            sys.exit(1)
    finally:
        if w:
            w.close()
    if w.failures:
        print(f"{len(w.failures)} check(s) failed; screenshots in {art}")
        sys.exit(1)
    print("all checks held")
