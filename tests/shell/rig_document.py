"""The page is the window's one document. With a telnet session (a socat
device on loopback) and a serial session (a socat pty pair) live: a right
click offers no navigation (the terminal keeps copy and paste) and the reload
keys keep the page as it is. A reload all the same (the page's own script),
and then a killed web process, each leave a new page that finds the telnet
device's connection closed, the serial port's lock free (it opens the port
again) and, after the reload, the old page's syslog receiver stopped; after the crash the window says it loaded the page again. Tab leaves
an ended terminal at once and goes round the page with a focus ring at every
stop, and closing asks about nothing the page does not show."""

import fcntl
import os
import signal
import socket
import threading
import time

import rig
from rig import free_port

PANE = "document.querySelector('section[aria-label$=\"(PANE-{})\"]')"
TERM = "{}.querySelector('.xterm-helper-textarea')"
# Where the keyboard is on the page (null when the page does not have it), and whether a focus ring shows
# there: a visible outline, or a shadow drawn as a ring (no offset, no blur, a spread) on a visible element.
FOCUS_RING = r"""const a = document.activeElement; if (!document.hasFocus() || !a || a === document.body) return null;
// as a person sees it: once the ring's transition has run
await Promise.all(a.getAnimations().map((x) => x.finished.catch(() => null)));
const s = getComputedStyle(a), r = a.getBoundingClientRect();
let seen = r.width > 2 && r.height > 2;
for (let e = a; e && seen; e = e.parentElement) seen = parseFloat(getComputedStyle(e).opacity) > 0.1;
const clear = (c) => /rgba\([^)]*,\s*0\)|transparent/.test(c);
const outline = s.outlineStyle !== 'none' && parseFloat(s.outlineWidth) > 0 && !clear(s.outlineColor);
const rings = s.boxShadow === 'none' ? [] : s.boxShadow.split(/,(?![^(]*\))/).filter((p) => {
  const n = p.replace(/[a-z]+\([^)]*\)/g, '').trim().split(/\s+/).map(parseFloat);
  return n.length >= 4 && n[0] === 0 && n[1] === 0 && n[2] === 0 && n[3] > 0 && !clear(p); });
return { terminal: a.classList.contains('xterm-helper-textarea'), name: named(a).slice(0, 40), shown: shown(a),
         ring: seen && (outline || rings.length > 0) };"""


def pane(i):
    return PANE.format(i)


def free_udp_port():
    with socket.socket(socket.AF_INET, socket.SOCK_DGRAM) as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def udp_free(port):
    with socket.socket(socket.AF_INET, socket.SOCK_DGRAM) as s:
        try:
            s.bind(("0.0.0.0", port))
            return True
        except OSError:
            return False


def web_process(pid):
    """The window's web process (a child named WebKitWebProcess)."""
    for p in os.listdir("/proc"):
        if not p.isdigit():
            continue
        try:
            with open(f"/proc/{p}/stat") as f:
                stat = f.read()
        except OSError:
            continue
        name = stat[stat.index("(") + 1:stat.rindex(")")]
        ppid = int(stat[stat.rindex(")") + 2:].split()[1])
        if ppid == pid and name.startswith("WebKitWebProces"):
            return int(p)
    return None


def lock_free(path):
    fd = os.open(path, os.O_RDWR | os.O_NOCTTY | os.O_NONBLOCK)
    try:
        fcntl.flock(fd, fcntl.LOCK_EX | fcntl.LOCK_NB)
        fcntl.flock(fd, fcntl.LOCK_UN)
        return True
    except OSError:
        return False
    finally:
        os.close(fd)


def shell_asks(w, what):
    """What the window shows beside the page (see smoke_hook.cpp)."""
    return w.page(f"return await window.webkit.messageHandlers.vxWindow.postMessage({what!r});")


def right_click_menu(w, expr, opens):
    """The items of the menu a right click on the element opens: one that `opens` is waited for; otherwise
    whatever opens within a second and a half ("" when none does)."""
    w.click(expr, button=3)
    menus = "return await window.webkit.messageHandlers.vxWindow.postMessage('menus');"
    items = w.wait(menus, "a menu", 15) if opens else w.ask(menus, 1.5) or ""
    if items:
        w.key("Escape")
        w.wait("return !(await window.webkit.messageHandlers.vxWindow.postMessage('menus'));", "the menu to close", 30)
    return items


def press(w, key):
    """Presses a key that moves the focus; where the focus is once it has moved."""
    w.page("window.__rigPrev = document.activeElement; return true;")
    w.key(key)
    w.wait("return document.activeElement !== window.__rigPrev;", f"the focus to move on {key}", 10)
    return w.page(FOCUS_RING)


def open_serial(w, i, tty):
    w.click(w.el("button", "Open serial console", pane(i)))
    w.click(w.field("Device path"))
    w.key("ctrl+a")  # the dialog offers the last path
    w.type(tty)
    w.wait(f"return {w.field('Device path')}.value === {tty!r};", "the typed path", 30)
    w.click(w.el("button", "Open"))


def scenario(w):
    art = w.art
    port = free_port()
    got, closed = os.path.join(art, "received"), os.path.join(art, "closed")
    device = os.path.join(art, "device.sh")
    with open(device, "w") as f:
        f.write(f"printf 'lab> '\ncat >> {got}\necho closed >> {closed}\n")
    rig.spawn(["socat", f"TCP-LISTEN:{port},bind=127.0.0.1,reuseaddr,fork", f"EXEC:sh {device}"])
    tty, peer = os.path.join(art, "ttyDEV"), os.path.join(art, "ttyPEER")
    pty = rig.spawn(["socat", f"pty,raw,echo=0,link={tty}", f"pty,raw,echo=0,link={peer}"])
    w.until(lambda: os.path.exists(peer), 10, "the pty pair")
    peer_fd = os.open(peer, os.O_RDWR | os.O_NOCTTY)
    serial_got = bytearray()

    def read():
        while True:
            try:
                data = os.read(peer_fd, 4096)
            except OSError:
                return
            if not data:
                return
            serial_got.extend(data)
    threading.Thread(target=read, daemon=True).start()

    w.page(f"""
      const b = window.__VEXTORIN__;
      await b.invoke("vault_init", {{ master: "rig-master-Passw0rd!" }});
      await b.invoke("save_connection", {{ connection: {{ name: "lab-telnet", protocol: "telnet", host: "127.0.0.1",
        port: {port}, username: "", authKind: "password" }}, secret: null, keyPassphrase: null }});
      el("button", "Advanced*")?.click();
      return true;""")
    w.wait("return !!el('nav a[href=\"#/terminal\"]')", "the advanced view")

    def closed_count():
        try:
            with open(closed) as f:
                return len(f.read().split())
        except FileNotFoundError:
            return 0

    def open_sessions(when):
        """Two live sessions: telnet in pane 1, serial in pane 2."""
        w.goto("/terminal")
        w.click(w.el("button", "Quad grid viewport"))
        w.wait(f"return !!{pane(3)}", "four panes")
        w.click(w.el("button", "lab-telnet*"))
        w.check(w.wait(f"return !!{pane(0)}?.querySelector('.xterm-rows')?.textContent.includes('lab>');", "the prompt"),
                f"{when}: the telnet session shows the device's prompt")
        w.click(pane(1) + ".querySelector('header')")
        open_serial(w, 1, tty)
        w.wait(f"return {TERM.format(pane(1))} === document.activeElement", "the serial terminal to have the keys", 10)
        serial_got.clear()
        w.type("hello")
        w.check(w.soon(lambda: b"hello" in serial_got), f"{when}: the serial session is live")

    def back():
        try:
            return w.page("return document.readyState === 'complete' && window.__rigMark === undefined && "
                          "!!document.querySelector('nav, main');", timeout=5)
        except rig.Fail:
            return False

    open_sessions("at first")
    # A stream too: the syslog receiver, started by this page.
    syslog = free_udp_port()
    w.page(f"await window.__VEXTORIN__.invoke('syslog_start', {{ port: {syslog} }}); return true;")
    w.check(not udp_free(syslog), "the page's syslog receiver listens")
    # Moving between the page's own views is no new document: the sessions stay.
    w.goto("/")
    w.wait("return !el('button', 'lab-telnet*')", "another view")
    w.goto("/terminal")
    w.wait(f"return !!{pane(3)}", "the terminal again")
    time.sleep(0.5)
    w.check(closed_count() == 0 and not lock_free(tty), "another view and back: both sessions still up")

    # The right click: the terminal keeps its editing items, the page offers no navigation.
    items = right_click_menu(w, f"{pane(1)}.querySelector('.xterm-screen')", True)
    w.check("Paste" in items and "Reload" not in items and "Back" not in items,
            f"the terminal's menu offers paste and no navigation ({items!r})")
    items = right_click_menu(w, "document.querySelector('main h1')", False)
    w.check(items == "", f"a right click on the page opens no navigation menu ({items!r})")

    # The reload keys leave the page as it is: its state and both sessions.
    w.page("window.__rigMark = 'kept'; return true;")
    w.click("document.querySelector('main h1')")
    for keys in (["F5"], ["ctrl+r"], ["ctrl+shift+r"], ["ctrl+F5"]):
        w.key(*keys)
    time.sleep(1)  # a reload would have begun by now
    w.check(w.page(f"return window.__rigMark === 'kept' && !!{pane(3)};"),
            "the reload keys keep the page")
    w.check(closed_count() == 0, "the telnet session is still up after the reload keys")

    # A reload all the same (the page's own script): the new document finds the old one's sessions ended,
    # the port free to open again at once.
    w.page("setTimeout(() => location.reload(), 50); return true;")
    w.check(w.soon(back, 30), "the page is loaded again after a reload")
    w.check(w.soon(lambda: closed_count() == 1, 10), "reload: the telnet device sees its connection closed")
    w.check(w.soon(lambda: lock_free(tty), 10), "reload: the serial port's lock is free")
    w.check(w.soon(lambda: udp_free(syslog), 10), "reload: the old page's syslog receiver has stopped")
    w.check(not shell_asks(w, "notice"), "a reload is no crash: no notice")
    open_sessions("after a reload")
    w.page("window.__rigMark = 'kept'; return true;")

    # The web process dies: the page comes back, told; the old document's sessions are ended.
    web = web_process(w.proc.pid)
    w.check(web is not None, "the window's web process found")
    if web is None:
        return
    os.kill(web, signal.SIGKILL)
    w.check(w.soon(back, 30), "the page is loaded again after its web process died")
    told = w.soon(lambda: "stopped unexpectedly" in (shell_asks(w, "notice") or ""), 30)
    w.check(told, f"the window says the page was loaded again ({shell_asks(w, 'notice')!r})")
    w._calibrate()  # the notice above the page has moved it down
    w.check(w.soon(lambda: closed_count() == 2, 10), "crash: the telnet device sees its connection closed")
    w.check(w.soon(lambda: lock_free(tty), 10), "crash: the serial port's lock is free")

    # The new page opens the port again; once the device goes away Tab leaves the ended terminal at once.
    w.goto("/terminal")
    w.wait("return !!el('button', 'Open serial console')", "the terminal page again", 30)
    open_serial(w, 0, tty)
    w.wait(f"return {TERM.format('document')} === document.activeElement", "the serial terminal again", 10)
    serial_got.clear()
    w.type("again")
    w.check(w.soon(lambda: b"again" in serial_got), "the new page opens the serial port again")
    # Closing counts only what the page shows: the one serial session.
    w.click("document.querySelector('main h1')")
    w.key("ctrl+w")
    counted = w.soon(lambda: shell_asks(w, "question") == "1 connected terminal session will end.", 30)
    w.check(counted, f"closing counts the page's one session ({shell_asks(w, 'question')!r})")
    shell_asks(w, "keep")
    pty.terminate()
    pty.wait()
    w.wait("return !!el('button', 'Reconnect')", "the serial session to end", 20)
    for key, name in (("Tab", "Tab"), ("shift+Tab", "Shift-Tab")):
        w.click("document.querySelector('[data-testid=terminal-pane-0]')")
        w.wait(f"return {TERM.format('document')} === document.activeElement", "the ended terminal focused", 30)
        at = press(w, key)
        w.check(at and not at["terminal"] and at["shown"] and at["ring"],
                f"{name} leaves the ended terminal at once, to a shown element with a focus ring ({at!r})")
        # On round the page and back to where it began: wherever the keyboard goes a ring shows (the terminal
        # shows its cursor instead).
        first, stops = at and at["name"], []
        for _ in range(60):
            at = press(w, key)
            ok = at and (at["ring"] or at["terminal"])
            stops.append(at["name"] if ok else "NO RING: " + str(at and at["name"]))
            if not ok or at["name"] == first:
                break
        w.check(stops[-1] == first, f"{name} goes round the page, a focus ring at every stop ({stops!r})")

    # Closing: no session the page does not show is counted; nothing is left to ask about.
    w.click("document.querySelector('main h1')")
    w.key("ctrl+w")
    ended = w.soon(lambda: w.proc.poll() is not None, 10)
    w.check(ended, "the window closes without a question" + ("" if ended else f" ({shell_asks(w, 'question')!r})"))


if __name__ == "__main__":
    rig.main(scenario, size=(1280, 832))
