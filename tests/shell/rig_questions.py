"""A question that opens under the user's hands takes none of their keys:
with a telnet session live in the pane, a double-click on a saved SSH
connection asks once whether to replace it, and what is typed at once after
the double-click reaches no device and answers nothing; so too the window's
own question, asked by Ctrl+W in the middle of typing, by a double-click on
Close Window, and with the pointer pressed on beside it. The device is a line
peer on loopback that keeps what it receives."""

import os

import rig
from rig import free_port, received, windows

TERM_TEXT = "const t = document.querySelector('[data-testid=terminal-pane-0] .xterm-rows'); return t ? t.textContent : '';"
QUESTION = "el('[role=dialog]', 'Replace the live session?')"


def scenario(w):
    port = free_port()
    got = os.path.join(w.art, "received")
    device = os.path.join(w.art, "device.sh")
    with open(device, "w") as f:
        f.write(f"printf 'lab> '\nexec cat >> {got}\n")
    rig.spawn(["socat", f"TCP-LISTEN:{port},bind=127.0.0.1,reuseaddr,fork", f"EXEC:sh {device}"])
    w.page(f"""
      const b = window.__VEXTORIN__;
      await b.invoke("vault_init", {{ master: "rig-master-Passw0rd!" }});
      await b.invoke("save_connection", {{ connection: {{ name: "lab-telnet", protocol: "telnet", host: "127.0.0.1",
        port: {port}, username: "", authKind: "password" }}, secret: null, keyPassphrase: null }});
      await b.invoke("save_connection", {{ connection: {{ name: "core-ssh", protocol: "ssh", host: "127.0.0.1",
        port: {free_port()}, username: "admin", authKind: "password" }}, secret: null, keyPassphrase: null }});
      el("button", "Advanced*")?.click();
      return true;""")
    w.wait("return !!el('nav a[href=\"#/terminal\"]')", "the advanced view")
    w.goto("/terminal")
    w.click(w.el("button", "lab-telnet*"), double=True)
    w.check(w.wait(TERM_TEXT.replace("return t ?", "return t && t.textContent.includes('lab>') ?"), "the prompt"),
            "the telnet session is live")
    w.type("ping", delay=30)
    w.check(w.soon(lambda: "ping" in received(got)), "keys reach the live device")

    # The double-click on the other saved connection, then typing as a quick typist does (a short command,
    # as long as the question's first moments), in one run: no program start puts a pause into the burst,
    # and the first key comes the moment after the click that a person's hand takes.
    w.click(w.el("button", "core-ssh*"), double=True, then=["sleep", 0.15, "type", "--delay", 30, "ls -l\n"])
    w.check(w.wait(f"return !!{QUESTION}", "the question", 30), "the double-click asks whether to replace the session")
    w.check(w.page("return document.querySelectorAll('[role=dialog]').length") == 1, "it asks once")
    w.check(w.page(f"return {QUESTION}.contains(document.activeElement)"), "the question has the keys")
    w.check(not w.soon(lambda: received(got) != "ping", 2),
            f"nothing typed after the double-click reaches the live device (it got {received(got)!r})")
    w.check(w.page(f"return !!{QUESTION}"), "the typed Space and Return leave the question up")
    w.check(w.page("return !document.querySelector('[data-testid=terminal-pane-0] .xterm-rows')?.textContent.includes('ls -l')"),
            "the live terminal shows none of it")

    # The user's considered answer: Cancel keeps the session, and the keys are its again.
    w.click(w.el("button", "Cancel", QUESTION))
    w.check(w.wait(f"return !{QUESTION}", "the question to go", 30), "Cancel closes the question")
    w.type("ok", delay=30)
    w.check(w.soon(lambda: received(got) == "pingok"), "after Cancel, keys reach the live device again")

    # Ctrl+W (with the page, not the terminal, holding the keys) in the middle of typing asks whether
    # to end the live session; the rest of the typing, its Space and Return too, answers nothing.
    w.click("document.querySelector('main h1')")
    w.type("ab", delay=30)
    w.key("ctrl+w")
    w.type(" cd", delay=30)
    w.key("Return")
    w.check(w.soon(lambda: len(windows(w)) == 2, 30), "Ctrl+W asks before ending the session")
    w.check(not w.soon(lambda: len(windows(w)) != 2, 1.5), "the keys typed on answer nothing: the question stays up")
    w.check(received(got) == "pingok", f"none of them reaches the device (it got {received(got)!r})")
    w.key("Escape")  # after a pause, a deliberate key answers
    w.check(w.soon(lambda: len(windows(w)) == 1, 30), "Escape after a pause keeps the session")

    # The window's own question asked with the pointer, the terminal holding the keys: a double-click on
    # Close Window with typing straight after it, and a click on Close Window with the pointer then
    # pressed again and again on the window behind the question, Return straight after. The presses
    # beside the question, and the menu's click that asked it, go on with the burst: nothing answers.
    pane = "document.querySelector('[data-testid=terminal-pane-0] .xterm-screen')"
    bx, by = w.at(pane, 0.1, 0.9)  # beside where the question shows
    rows = [
        ("a double-click on Close Window, typing straight after", dict(
            double=True, then=["sleep", 0.15, "type", "--delay", 30, "ls -l\n"])),
        ("Close Window, presses beside the question, Return straight after", dict(
            then=["mousemove", bx, by, "click", "--repeat", 5, "--delay", 150, 1, "key", "Return"])),
    ]
    sent = received(got)
    for what, how in rows:
        w.click(pane)
        w.check(w.wait(rig.KEYS_IN_TERMINAL, "the terminal to have the keys", 30), f"{what}: the terminal has the keys")
        rig.close_with_pointer(w, **how)
        w.check(w.soon(lambda: len(windows(w)) == 2, 30), f"{what}: the window asks")
        w.check(not w.soon(lambda: len(windows(w)) != 2, 1.5), f"{what}: nothing answers, the question stays up")
        w.check(received(got) == sent, f"{what}: nothing reaches the device (it got {received(got)[len(sent):]!r})")
        w.key("Escape")
        w.check(w.soon(lambda: len(windows(w)) == 1, 30), f"{what}: Escape after a pause keeps the session")
        w.check(w.wait(rig.KEYS_IN_TERMINAL, "the terminal to have the keys back", 30), f"{what}: the terminal has the keys back")
        w.type("ok", delay=30)
        sent += "ok"
        w.check(w.soon(lambda: received(got) == sent),
                f"{what}: then typed keys reach the device whole (it got {received(got)[len(sent) - 2:]!r})")
        sent = received(got)


if __name__ == "__main__":
    rig.main(scenario, size=(1280, 832))
