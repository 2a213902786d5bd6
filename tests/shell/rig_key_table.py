"""Every key the window names for the keyboard, as X delivers it, from every
place it is offered: Ctrl+Tab and Ctrl+Shift+Tab (X's ISO_Left_Tab, either
modifier pressed first) out of each live terminal of the quad view (telnet,
telnet, telnet, serial), Alt+1-4 between them, F10 off the terminals, and
the question keys (Tab, Shift+Tab, Escape) in a page question and in the
window's close question. One table of real X key events; after each row no
byte has reached any device. The devices are line peers on loopback and a
socat pty pair, each keeping what it receives."""

import os
import threading

import rig
from rig import free_port, received, windows

PANE = "document.querySelector('[data-pane=pane-{}]')"
QUESTION = "document.querySelector('[role=dialog]')"


def device(w, name):
    port = free_port()
    got = os.path.join(w.art, f"{name}.received")
    script = os.path.join(w.art, f"{name}.sh")
    with open(script, "w") as f:
        f.write(f"printf '{name}> '\nexec cat >> {got}\n")
    rig.spawn(["socat", f"TCP-LISTEN:{port},bind=127.0.0.1,reuseaddr,fork", f"EXEC:sh {script}"])
    return port, got


def serial_device(w):
    tty, peer = os.path.join(w.art, "ttyDEV"), os.path.join(w.art, "ttyPEER")
    rig.spawn(["socat", f"pty,raw,echo=0,link={tty}", f"pty,raw,echo=0,link={peer}"])
    w.until(lambda: os.path.exists(peer), 10, "the pty pair")
    fd = os.open(peer, os.O_RDWR | os.O_NOCTTY)
    got = bytearray()

    def read():
        while True:
            try:
                data = os.read(fd, 4096)
            except OSError:
                return
            if not data:
                return
            got.extend(data)
    threading.Thread(target=read, daemon=True).start()
    return tty, fd, got


def terminal_of(i):
    return f"{PANE.format(i)}.querySelector('.xterm')"


def in_terminal(i):
    return f"return !!document.activeElement && !!{terminal_of(i)}?.contains(document.activeElement)"


def in_header(i):
    return f"return !!{PANE.format(i)}.querySelector('header')?.contains(document.activeElement)"


def both_orders(first, second):
    """Ctrl+Shift+Tab with `first` pressed before `second`: X sends ISO_Left_Tab either way."""
    return ["keydown", first, "sleep", 0.05, "keydown", second, "sleep", 0.05, "key", "Tab",
            "sleep", 0.05, "keyup", second, "keyup", first]


def scenario(w):
    tels = [device(w, f"lab-tel{n}") for n in (1, 2, 3)]
    tty, serial_fd, serial_got = serial_device(w)
    everything = lambda: "|".join(received(g) for _, g in tels) + "|" + serial_got.decode("latin-1")
    w.page(f"""
      const b = window.__VEXTORIN__;
      await b.invoke("vault_init", {{ master: "rig-master-Passw0rd!" }});
      for (const [name, port] of {[[f"lab-tel{n}", p] for n, (p, _) in zip((1, 2, 3), tels)]})
        await b.invoke("save_connection", {{ connection: {{ name, protocol: "telnet", host: "127.0.0.1", port,
          username: "", authKind: "password" }}, secret: null, keyPassphrase: null }});
      el("button", "Advanced*")?.click();
      return true;""")
    w.wait("return !!el('nav a[href=\"#/terminal\"]')", "the advanced view")
    w.goto("/terminal")

    # The four live panes, opened as a person opens them.
    w.click(w.el("button", "lab-tel1*"), double=True)
    w.wait(f"return {terminal_of(0)}?.textContent.includes('lab-tel1>')", "the first session")
    w.click(w.el("button", "Quad grid viewport"))
    w.wait(f"return !!{PANE.format(3)}", "four panes")
    for i, name in ((1, "lab-tel2"), (2, "lab-tel3")):
        # the pane's chooser set as the list would be, then its Connect button clicked
        w.page(f"""const s = {PANE.format(i)}.querySelector('select');
          const id = [...s.options].find((o) => o.textContent.startsWith('{name} ')).value;
          Object.getOwnPropertyDescriptor(HTMLSelectElement.prototype, 'value').set.call(s, id);
          s.dispatchEvent(new Event('change', {{ bubbles: true }})); return true;""")
        w.click(w.el("button", "Connect", PANE.format(i)))
        w.wait(f"return {terminal_of(i)}?.textContent.includes('{name}>')", f"the session in pane {i + 1}")
    w.click(w.el("button", "Open serial console", PANE.format(3)))
    w.click(w.field("Device path"))
    w.type(tty)
    w.wait(f"return {w.field('Device path')}.value === {tty!r};", "the typed path", 30)
    w.click(w.el("button", "Open"))
    w.wait(f"return !!{terminal_of(3)}", "the serial console")
    # Once the port is open: what is written before may be dropped.
    w.until(lambda: (os.write(serial_fd, b"lab-serial> "), w.page(
        f"return {terminal_of(3)}.textContent.includes('lab-serial>')"))[1], 20, "the serial prompt")
    before = everything()
    w.check(all(received(g) == "" for _, g in tels) and serial_got == b"", "the devices have received nothing yet")

    def into_terminal(i):
        return lambda: (w.click(f"{PANE.format(i)}.querySelector('.xterm-screen')"),
                        w.wait(in_terminal(i), f"terminal {i + 1} to have the keys", 30))

    def off_terminals():
        into_terminal(0)()
        w.xdo("key", "ctrl+Tab")
        w.wait(in_header(1), "the focus off the terminals", 30)

    def page_question():
        w.click(w.el("button", "lab-tel3*"))
        w.wait(f"return !!{QUESTION} && document.activeElement.textContent.trim() === 'Cancel'", "the page question", 30)

    def window_question():
        off_terminals()
        w.xdo("key", "ctrl+w")
        w.until(lambda: len(windows(w)) == 2, 5, "the close question")

    question_focus = f"return {QUESTION}?.contains(document.activeElement) && document.activeElement.textContent.trim()"
    first_bar_control = "return document.activeElement === document.querySelector('[data-terminal-tab] button')"
    # (what, where from, X key events, whether it held: a page expression or a Python condition)
    rows = []
    for i in range(4):
        after = in_header(i + 1) if i < 3 else first_bar_control
        rows += [
            (f"Ctrl+Tab out of terminal {i + 1}", into_terminal(i), ["key", "ctrl+Tab"], after),
            (f"Ctrl+Shift+Tab (Shift first) out of terminal {i + 1}", into_terminal(i), both_orders("shift", "ctrl"),
             in_header(i)),
            (f"Ctrl+Shift+Tab (Ctrl first) out of terminal {i + 1}", into_terminal(i), both_orders("ctrl", "shift"),
             in_header(i)),
            (f"Ctrl+ISO_Left_Tab out of terminal {i + 1}", into_terminal(i), ["key", "ctrl+ISO_Left_Tab"], in_header(i)),
            (f"Alt+{(i + 1) % 4 + 1} from terminal {i + 1}", into_terminal(i), ["key", f"alt+{(i + 1) % 4 + 1}"],
             in_terminal((i + 1) % 4)),
        ]
    rows += [
        ("Alt+4 off the terminals", off_terminals, ["key", "alt+4"], in_terminal(3)),
        ("F10 off the terminals", off_terminals, ["key", "F10"], lambda: len(windows(w)) == 2),
        ("Escape closes the menu", None, ["key", "Escape", "sleep", 0.3, "key", "Escape"], lambda: len(windows(w)) == 1),
        ("Tab in a page question", page_question, ["key", "Tab"],
         question_focus.replace("&& document.activeElement.textContent.trim()", "&& document.activeElement.textContent.trim() !== 'Cancel'")),
        ("Shift+Tab in a page question", None, ["keydown", "shift", "key", "Tab", "keyup", "shift"],
         question_focus + " === 'Cancel'"),
        ("Escape in a page question", None, ["key", "Escape"], f"return !{QUESTION}"),
        ("Escape in the window's question", window_question, ["key", "Escape"], lambda: len(windows(w)) == 1),
        ("Shift+Tab in the window's question", window_question, ["sleep", 0.6, "keydown", "shift", "key", "Tab",
                                                                 "keyup", "shift", "sleep", 0.3, "key", "Escape"],
         lambda: len(windows(w)) == 1),
    ]
    for what, place, keys, held in rows:
        if place:
            place()
        w.xdo(*keys)
        ok = w.soon(held, 30) if callable(held) else bool(w.ask(held, 30))
        w.check(ok, f"{what}: as named (focus at {w.page('return focused()')})")
        w.check(w.soon(lambda: everything() != before, 0.5) is False,
                f"{what}: no byte reached a device (got {everything()!r})")
        before = everything()


if __name__ == "__main__":
    rig.main(scenario, size=(1280, 832))
