"""The Terminal page on a 1024x600 screen in the quad layout, driven as a
person drives it: the bar keeps one row, empty panes show their serial button,
the serial path field holds only what is typed (a socat pty pair is the
device), an ended session and a changed host key (a real sshd whose key
changes) show their buttons whole or scroll to them, one reconnect button
after Forget."""

import json
import socket
import os
import subprocess
import threading
import time

import rig

PANE = "document.querySelector('section[aria-label$=\"(PANE-{})\"]')"


def pane(i):
    return PANE.format(i)


def start_sshd(art, key, port):
    conf = os.path.join(art, "sshd_config")
    with open(conf, "w") as f:
        f.write(f"Port {port}\nListenAddress 127.0.0.1\nHostKey {key}\nPidFile none\nUsePAM no\n"
                "PasswordAuthentication yes\nKbdInteractiveAuthentication no\nPermitRootLogin no\nLogLevel ERROR\n")
    os.makedirs("/run/sshd", exist_ok=True)
    return rig.spawn(["/usr/sbin/sshd", "-D", "-e", "-f", conf], stderr=open(os.path.join(art, "sshd.log"), "a"))


def scenario(w):
    art = w.art
    tty, peer = os.path.join(art, "ttyDEV"), os.path.join(art, "ttyPEER")
    socat = rig.spawn(["socat", f"pty,raw,echo=0,link={tty}", f"pty,raw,echo=0,link={peer}"])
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

    keys = []
    for name in ("hostA", "hostB"):
        k = os.path.join(art, name)
        subprocess.run(["ssh-keygen", "-q", "-t", "ed25519", "-N", "", "-C", "", "-f", k], check=True)
        keys.append(k)

    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        port = s.getsockname()[1]
    sshd = start_sshd(art, keys[0], port)

    w.page(f"""
      const b = window.__VEXTORIN__;
      await b.invoke("vault_init", {{ master: "rig-master-Passw0rd!" }});
      await b.invoke("save_connection", {{ connection: {{ name: "lab-ssh", protocol: "ssh", host: "127.0.0.1",
        port: {port}, username: "rig", authKind: "password" }}, secret: "not-the-password", keyPassphrase: null }});
      for (const name of ["lab-tel1", "lab-tel2"])  // nothing listens there: only their titles matter
        await b.invoke("save_connection", {{ connection: {{ name, protocol: "telnet", host: "127.0.0.1",
          port: {rig.free_port()}, username: "", authKind: "password" }}, secret: null, keyPassphrase: null }});
      el("button", "Advanced*")?.click();
      return true;""")
    w.wait("return !!el('nav a[href=\"#/terminal\"]')", "the advanced view")
    w.goto("/terminal")
    w.click(w.el("button", "Quad grid viewport"))
    w.wait(f"return !!{pane(3)}", "four panes")

    # The bar: one row, whatever it hides.
    bar = "el('button', 'Quad grid viewport').parentElement"
    w.check(w.page(f"const b = {bar}, q = el('button', 'Quad grid viewport'); "
                   "return b.getBoundingClientRect().height < 1.5 * q.getBoundingClientRect().height;"),
            "the terminal's bar keeps one row")
    for i in range(4):
        for sel, name in (("button", "Open serial console"),):
            w.check(w.reach(w.el(sel, name, pane(i))), f"empty pane {i}: {name} in reach")

    # The serial path field holds what is typed, never the listed port.
    w.click(w.el("button", "Open serial console", pane(0)))
    w.click(w.field("Device path"))
    w.type(tty)
    # A loaded machine may take a while to show every key of a long path.
    w.check(w.wait(f"return {w.field('Device path')}.value === {json.dumps(tty)};", "the typed path", 30),
            "the path field holds only the typed path")
    w.click(w.el("button", "Open"))
    w.check(w.wait(f"return {pane(0)}.querySelector('.xterm-helper-textarea') === document.activeElement",
                   "the serial terminal to have the keys", 10), "the opened serial console has the keys")
    w.type("hello")
    w.key("Return")
    w.check(w.soon(lambda: b"hello\r" in got), "keys reach the serial device")

    # The device goes away: the ended session's buttons.
    socat.terminate()
    w.wait(f"return !!el('button', 'Reconnect', {pane(0)})", "the session to end")
    for name in ("Reconnect", "Clear pane"):
        w.check(w.reach(w.el("button", name, pane(0))), f"ended session: {name} in reach")

    # SSH in pane 1: the key is pinned, then the server's key changes.
    w.click(pane(1) + ".querySelector('header')")
    w.click(w.el("button", "lab-ssh*"))
    w.wait(f"return !!el('button', 'Reconnect', {pane(1)})", "the first SSH session to end", 30)
    sshd.terminate()
    sshd.wait()
    sshd = start_sshd(art, keys[1], port)
    w.until(lambda: subprocess.run(["sh", "-c", f"exec 3<>/dev/tcp/127.0.0.1/{port}"], executable="/bin/bash").returncode == 0,
            10, "sshd again")
    # Enter in the ended session connects again, as its pane says.
    w.click(f"{pane(1)}.querySelector('[data-testid=terminal-pane-1]')")
    w.key("Return")
    w.wait(f"return !!el('button', 'Forget stored key…', {pane(1)})", "the changed key", 30)
    for name in ("Forget stored key…", "Reconnect", "Clear pane"):
        w.check(w.reach(w.el("button", name, pane(1))), f"changed key: {name} in reach")
    # The question to forget the key, by keyboard at a calm pace: it takes the focus on Cancel, Escape
    # cancels it and the focus goes back; asked again, Tab and Enter forget; then the pane's terminal has
    # the keys, and its Enter connects again as it says.
    question = "document.querySelector('[role=dialog]')"
    w.click(w.el("button", "Forget stored key…", pane(1)))
    w.check(w.wait(f"const q = {question}; return !!q && whole(q) && named(document.activeElement) === 'Cancel';",
                   "the question", 3), "Forget's question in sight as it is asked, its Cancel focused")
    time.sleep(0.6)
    w.key("Escape")
    w.check(w.wait(f"return !{question} && named(document.activeElement) === 'Forget stored key…';", "Escape to cancel", 30),
            "Escape cancels it, the focus back on what asked")
    time.sleep(0.4)
    w.key("Return")
    w.check(w.wait(f"return !!{question}", "the question again", 30), "Enter asks again")
    time.sleep(0.4)
    w.key("Tab")
    w.check(w.page("return named(document.activeElement) === 'Forget key'"), "Tab moves to Forget key")
    time.sleep(0.4)
    w.key("Return")
    w.wait(f"return {pane(1)}.textContent.includes('The stored key was forgotten')", "the key forgotten")
    w.check(w.page(f"return [...{pane(1)}.querySelectorAll('button')].filter((b) => shown(b) && "
                   "/Connect again|Reconnect/.test(named(b))).length;") == 1, "one reconnect button after Forget")
    w.check(w.wait(f"return {pane(1)}.querySelector('.xterm-helper-textarea') === document.activeElement", "the focus", 30),
            "after Forget the pane's terminal has the keys")
    time.sleep(0.4)
    w.key("Return")
    w.check(w.wait(f"return !el('button', 'Reconnect', {pane(1)})", "the pane to connect again", 10),
            "its Enter connects again")

    # Panes whose connections differ only at the end stay told apart in their titles.
    # The session that connected again ends (the test's password is wrong); the refused key had the pane
    # opened wide: the four panes again.
    w.wait(f"return !!el('button', 'Reconnect', {pane(1)})", "the session to end", 30)
    if w.page(f"return !!el('button', 'Restore layout', {pane(1)})"):
        w.click(w.el("button", "Restore layout", pane(1)))
    w.wait(f"return !!{pane(2)} && shown({pane(2)}) && !el('button', 'Restore layout')", "the four panes again")
    for i, name in ((2, "lab-tel1"), (3, "lab-tel2")):
        w.click(pane(i) + ".querySelector('header')")
        w.click(w.el("button", name + "*"))
    tails = w.page("return [2, 3].map((i) => { const t = document.querySelector(`section[aria-label$=\"(PANE-${i})\"] [data-testid=pane-title-end]`); "
                   "return t && whole(t) ? t.textContent : null; })")
    w.check(tails == ["tel1", "tel2"], f"quad titles keep their ends in sight: {tails}")

if __name__ == "__main__":
    rig.main(scenario, size=(1024, 600))
