"""A key that answers a question reaches nothing after it, held or released
late, with a window manager moving the focus as on a desktop (rig_run.sh
runs openbox): a telnet session is live and has the keys; the window's own
close question (File > Close Window with the pointer) and a page question
(a click on another saved connection) are each answered by Return held
1.5 s, and by Return let go only after the question has gone; Escape
answers at once, in the question's first moments. The device is a line
peer on loopback that keeps every byte it receives."""

import os

import rig
from rig import close_with_pointer, free_port, received, windows

QUESTION = "document.querySelector('[role=dialog]')"
PANE = "document.querySelector('[data-testid=terminal-pane-0] .xterm-screen')"
READ = 0.6  # a person reads the question before answering it
HOLD = 1.5  # long enough for the keyboard to repeat the key many times


def device(w, name):
    port = free_port()
    got = os.path.join(w.art, f"{name}.received")
    script = os.path.join(w.art, f"{name}.sh")
    with open(script, "w") as f:
        f.write(f"printf '{name}> '\nexec cat >> {got}\n")
    rig.spawn(["socat", f"TCP-LISTEN:{port},bind=127.0.0.1,reuseaddr,fork", f"EXEC:sh {script}"])
    return port, got


def scenario(w):
    port, got = device(w, "lab-tel1")
    p2, got2 = device(w, "lab-tel2")
    w.page(f"""
      const b = window.__VEXTORIN__;
      await b.invoke("vault_init", {{ master: "rig-master-Passw0rd!" }});
      for (const [name, port] of [["lab-tel1", {port}], ["lab-tel2", {p2}]])
        await b.invoke("save_connection", {{ connection: {{ name, protocol: "telnet", host: "127.0.0.1", port,
          username: "", authKind: "password" }}, secret: null, keyPassphrase: null }});
      el("button", "Advanced*")?.click();
      return true;""")
    w.wait("return !!el('nav a[href=\"#/terminal\"]')", "the advanced view")
    w.goto("/terminal")
    w.click(w.el("button", "lab-tel1*"), double=True)
    w.check(w.wait("return !!document.querySelector('[data-testid=terminal-pane-0] .xterm-rows')?.textContent.includes('lab-tel1>')",
                   "the prompt"), "the telnet session is live")
    w.wait(rig.KEYS_IN_TERMINAL, "the terminal to have the keys", 30)

    # Without a question, a held Return repeats: what the guard must keep from the device.
    w.xdo("keydown", "Return", "sleep", HOLD, "keyup", "Return")
    w.until(lambda: received(got).count("\r") > 1, 5, "the repeated Returns at the device")
    repeats = received(got).count("\r")
    print(f"figure: Return held {HOLD} s in the terminal: {repeats} Returns at the device", flush=True)
    sent = received(got)
    w.check(received(got2) == "", "the second device has received nothing")

    def nothing_more(what):
        """Nothing reached a device; the keys are the terminal's again, and what is typed arrives whole."""
        nonlocal sent
        w.check(w.wait(rig.KEYS_IN_TERMINAL, "the terminal to have the keys back", 30), f"{what}: the terminal has the keys back")
        marker = what.split(":")[0].replace(" ", "-") + "."
        w.type(marker, delay=30)
        sent += marker
        w.check(w.soon(lambda: received(got) == sent, 30) and received(got2) == "",
                f"{what}: no byte of the answer reached a device, the next keys arrive whole "
                f"(got {received(got)[len(sent) - len(marker):]!r} after the earlier keys)")
        sent = received(got)  # a failure here is not carried into the next row

    def window_asks():
        close_with_pointer(w)
        w.check(w.soon(lambda: len(windows(w)) == 2, 30), "the window asks before ending the session")

    def page_asks():
        w.click(w.el("button", "lab-tel2*"))
        w.check(w.wait(f"return !!{QUESTION} && document.activeElement.textContent.trim() === 'Cancel'",
                       "the question", 30), "the page asks, Cancel has the focus")

    window_gone = lambda: w.soon(lambda: len(windows(w)) == 1, 30)
    page_gone = lambda: bool(w.ask(f"return !{QUESTION}", 30))
    # (question, how it is asked, whether it has gone, the keys after reading it)
    rows = [
        ("window question, Return held", window_asks, window_gone,
         ["keydown", "Return", "sleep", HOLD, "keyup", "Return"]),
        ("page question, Return held", page_asks, page_gone, ["keydown", "Return", "sleep", HOLD, "keyup", "Return"]),
    ]
    for what, ask, gone, keys in rows:
        ask()
        w.xdo("sleep", READ, *keys)
        w.check(gone(), f"{what}: the safe answer keeps the session")
        w.check(w.page("return !!document.querySelector('[data-testid=terminal-pane-0] .xterm-rows')?.textContent.includes('lab-tel1>')"),
                f"{what}: the session is still shown")
        nothing_more(what)

    # Return let go only once the question has gone: its release and its repeats meanwhile reach nothing.
    for what, ask, gone in [("window question, released late", window_asks, window_gone),
                            ("page question, released late", page_asks, page_gone)]:
        ask()
        w.xdo("sleep", READ, "keydown", "Return")
        w.check(gone(), f"{what}: Return answers with the safe answer")
        w.xdo("sleep", 0.3, "keyup", "Return")
        nothing_more(what)

    # Escape, the safe answer, acts in the question's first moments: one press, no second.
    window_asks()
    w.key("Escape")
    w.check(window_gone(), "window question: one Escape at once answers it")
    nothing_more("window question, Escape at once")
    w.click(w.el("button", "lab-tel2*"))
    w.wait(f"return !!{QUESTION}", "the question", 30)
    w.key("Escape")
    w.check(page_gone(), "page question: one Escape at once answers it")
    nothing_more("page question, Escape at once")


if __name__ == "__main__":
    rig.main(scenario, size=(1280, 832))
