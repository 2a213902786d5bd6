"""The key that answers a question reaches nothing else. A telnet session is
live in the pane; each of the page's and the window's questions is asked and
answered, after the moment a person takes to read it, with each key that
answers it (Escape, Enter, Space, the mnemonic); no byte reaches any device,
and what is typed next arrives whole. Then a keyboard-only pass at a calm pace
(a key every 300-600 ms): Tab moves at once while the answer that changes
something still waits and looks unavailable (the safe answer never waits),
and an answer a moment later works. The devices are line
peers on loopback that keep every byte they receive."""

import os
import time

import rig
from rig import free_port, received, windows

QUESTION = "document.querySelector('[role=dialog]')"
PANE = "document.querySelector('[data-testid=terminal-pane-0] .xterm-screen')"
READ = 0.6  # a person reads the question before answering it
# When the page's question showed and went, and each key and focus move since it showed (the page's
# monotonic clock, from the showing).
WATCH = """
  window.__q = { shown: null, gone: null, keys: [], focus: [] };
  if (window.__qWatch) return true;
  window.__qWatch = true;
  const since = () => Math.round(performance.now() - window.__q.shown);
  addEventListener('keydown', (e) => window.__q.shown !== null && window.__q.gone === null &&
    window.__q.keys.push([since(), e.key, !!document.querySelector('[role=dialog][data-waiting]')]), true);
  addEventListener('focusin', (e) => window.__q.shown !== null && window.__q.gone === null &&
    window.__q.focus.push([since(), e.target.textContent.trim(), e.target.getAttribute('aria-disabled')]), true);
  new MutationObserver(() => {
    const up = !!document.querySelector('[role=dialog]');
    if (up && window.__q.shown === null) {
      window.__q.shown = performance.now();
      window.__q.unavailable = [...document.querySelectorAll('[role=dialog] button')].map((b) => b.getAttribute('aria-disabled'));
    }
    if (!up && window.__q.shown !== null && window.__q.gone === null) window.__q.gone = performance.now();
  }).observe(document.body, { childList: true, subtree: true });
  return true;"""


def device(w, name):
    port = free_port()
    got = os.path.join(w.art, f"{name}.received")
    script = os.path.join(w.art, f"{name}.sh")
    with open(script, "w") as f:
        f.write(f"printf '{name}> '\nexec cat >> {got}\n")
    rig.spawn(["socat", f"TCP-LISTEN:{port},bind=127.0.0.1,reuseaddr,fork", f"EXEC:sh {script}"])
    return port, got


def scenario(w):
    (p1, got1), (p2, got2) = device(w, "lab-tel1"), device(w, "lab-tel2")
    everything = lambda: received(got1) + "|" + received(got2)
    w.page(f"""
      const b = window.__VEXTORIN__;
      await b.invoke("vault_init", {{ master: "rig-master-Passw0rd!" }});
      for (const [name, port] of [["lab-tel1", {p1}], ["lab-tel2", {p2}]])
        await b.invoke("save_connection", {{ connection: {{ name, protocol: "telnet", host: "127.0.0.1", port,
          username: "", authKind: "password" }}, secret: null, keyPassphrase: null }});
      el("button", "Advanced*")?.click();
      return true;""")
    w.wait("return !!el('nav a[href=\"#/terminal\"]')", "the advanced view")
    w.goto("/terminal")
    w.click(w.el("button", "lab-tel1*"), double=True)
    w.check(w.wait("return !!document.querySelector('[data-testid=terminal-pane-0] .xterm-rows')?.textContent.includes('lab-tel1>')",
                   "the prompt"), "the telnet session is live")
    sent = ""

    def typed_whole(marker, what):
        """Types a marker where the keys are and checks that the live device gets it, and nothing else."""
        nonlocal sent
        w.type(marker, delay=30)
        sent += marker
        w.check(w.soon(lambda: received(got1) == sent, 30) and received(got2) == "",
                f"{what}: nothing else reached a device, the next keys arrive whole (got {everything()!r})")

    # The page's questions, each answered by each key; the focus goes back to the live terminal.
    asks = {
        "replace": lambda: w.click(w.el("button", "lab-tel2*")),
        "delete": lambda: w.click(w.el("button", "Delete", "document.querySelectorAll('aside li')[1]")),
    }
    for name, ask in asks.items():
        for key in ["Escape", "Return", "space"]:
            ask()
            w.check(w.wait(f"return !!{QUESTION} && {QUESTION}.contains(document.activeElement) && "
                           "document.activeElement.textContent.trim() === 'Cancel'", "the question", 30),
                    f"{name}: the question has the focus on Cancel")
            time.sleep(READ)
            w.key(key)
            w.check(w.wait(f"return !{QUESTION}", "the question to go", 30), f"{name}: {key} answers it")
            typed_whole(f"{name}-{key}.", f"{name} answered by {key}")
    w.check(w.page("return !!el('button', 'lab-tel2*')"), "no answer deleted the saved connection")

    # The window's own question: Ctrl+W with the page holding the keys, answered by each key.
    for key in ["Escape", "Return", "space", "alt+c"]:
        w.click("document.querySelector('main h1')")
        w.key("ctrl+w")
        w.check(w.soon(lambda: len(windows(w)) == 2, 30), f"close ({key}): Ctrl+W asks")
        time.sleep(READ)
        w.key(key)
        w.check(w.soon(lambda: len(windows(w)) == 1, 30), f"close: {key} keeps the window")
        w.click(PANE)
        # The click lands first: a window manager's click-to-focus hands it on after keys sent at once.
        w.wait(rig.KEYS_IN_TERMINAL, "the terminal to have the keys", 30)
        typed_whole(f"close-{key}.", f"the close question answered by {key}")

    # Keyboard alone, a key every 300 ms: the question opened by Enter on a saved connection.
    w.page(WATCH)
    w.page("el('button', 'lab-tel2*').focus(); return true;")
    w.key("Return")
    time.sleep(0.3)
    w.key("Tab")
    w.check(w.page(f"return !!{QUESTION}"), "Enter on the saved connection asks")
    unavailable = w.page("return window.__q.unavailable")
    w.check(unavailable == [None, "true"],
            f"as it shows, the answer that changes something looks unavailable, the safe one does not ({unavailable})")
    moved = w.page("return window.__q.focus.find((f) => f[1] === 'End it and connect')")
    w.check(bool(moved), "Tab moves to the other answer at once, whether or not the answers still wait")
    print(f"figure: Tab moved the focus at {moved and moved[0]} ms, the answer then unavailable: {moved and moved[2]}", flush=True)
    time.sleep(0.3)
    w.key("shift+Tab")
    w.check(w.wait("return document.activeElement.textContent.trim() === 'Cancel' && "
                   "![...document.querySelectorAll('[role=dialog] button')].some((b) => b.hasAttribute('aria-disabled'))",
                   "the answers available", 3),
            "Shift+Tab moves back; the answers are available by themselves")
    time.sleep(0.3)
    w.key("Tab")
    time.sleep(0.3)
    w.key("Return")
    w.check(w.wait(f"return !{QUESTION}", "the question to go", 30), "Enter on 'End it and connect' answers")
    q = w.page("return window.__q")
    print(f"figure: keyboard alone, keys 300 ms apart: {q['keys']} ms, answered at {q['gone'] - q['shown']:.0f} ms", flush=True)
    w.check(w.wait("return !!document.querySelector('[data-testid=terminal-pane-0] .xterm-rows')?.textContent.includes('lab-tel2>')",
                   "the new session"), "the pane connects to lab-tel2")
    w.type("after.", delay=30)
    w.check(w.soon(lambda: received(got2) == "after.", 30), f"the new session has the keys, whole (got {received(got2)!r})")

    # The safe answer acts at once: Escape every 100 ms from the moment the question shows, the first answers.
    w.page(WATCH)
    w.click(w.el("button", "lab-tel1*"))
    w.wait(f"return !!{QUESTION}", "the question", 30)
    for _ in range(20):
        w.key("Escape")
        if not w.page(f"return !!{QUESTION}"):
            break
        time.sleep(0.1)
    q = w.page("return window.__q")
    took = q["gone"] - q["shown"] if q["gone"] else None
    print(f"figure: Escapes seen at {q['keys']} ms; the question went at {took:.0f} ms" if took else "figure: none answered",
          flush=True)
    # [ms, key, whether the other answer still waited]: the first Escape answers, waiting or not.
    w.check(took is not None and len(q["keys"]) == 1,
            f"the first Escape answers at once ({q['keys']})")
    w.check(received(got2) == "after.", f"none of the Escapes reached the device (got {received(got2)!r})")

    # Keyboard alone, out of the live terminal and round the panes, at a calm pace; no key reaches a device.
    in_terminal = "return !!document.activeElement?.closest('[data-pane=pane-{}] .xterm')"
    w.check(w.wait(in_terminal.format(0), "the terminal to have the keys", 30), "the live terminal has the keys")
    time.sleep(0.3)
    w.key("ctrl+Tab")
    w.check(w.wait("return !document.activeElement?.closest('.xterm') && document.activeElement !== document.body",
                   "the focus out of the terminal", 3), "Ctrl+Tab leaves the live terminal for the next control")
    time.sleep(0.3)
    w.key("F10")
    w.check(w.soon(lambda: len(windows(w)) == 2, 30), "F10 outside the terminal opens the menu bar")
    time.sleep(0.3)
    w.key("Escape")
    time.sleep(0.3)
    w.key("Escape")
    w.check(w.soon(lambda: len(windows(w)) == 1, 30), "Escape closes the menu")
    w.click(w.el("button", "Quad grid viewport"))
    w.wait("return !!document.querySelector('[data-pane=pane-3]')", "four panes")
    time.sleep(0.3)
    w.key("alt+2")
    w.check(w.wait("return document.querySelector('[data-pane=pane-1]').contains(document.activeElement) && "
                   "document.querySelector('[data-pane=pane-1]').className.includes('border-primary')", "pane 2", 3),
            "Alt+2 goes to the second pane, drawn active")
    time.sleep(0.3)
    w.key("alt+1")
    w.check(w.wait(in_terminal.format(0) + " && document.querySelector('[data-pane=pane-0]').className.includes('border-primary')",
                   "pane 1", 3), "Alt+1 gives the first pane's live terminal the keys, drawn active")
    w.check(received(got2) == "after." and received(got1) == sent,
            f"none of those keys reached a device (got {everything()!r})")


if __name__ == "__main__":
    rig.main(scenario, size=(1280, 832))
