"""A live terminal's right-click menu holds what works in a terminal, in
order: Copy, Paste, Select All. Driven by the pointer and the menu's own
keys: Select All selects the terminal's text, Copy takes it, Paste sends it
to the device, which keeps every byte it receives."""

import os

import rig
from rig import free_port, received, windows

PANE = "document.querySelector('[data-testid=terminal-pane-0] .xterm-screen')"


def scenario(w):
    port = free_port()
    got = os.path.join(w.art, "received")
    script = os.path.join(w.art, "device.sh")
    with open(script, "w") as f:
        f.write(f"printf 'lab-menu> '\nexec cat >> {got}\n")
    rig.spawn(["socat", f"TCP-LISTEN:{port},bind=127.0.0.1,reuseaddr,fork", f"EXEC:sh {script}"])
    w.page(f"""
      const b = window.__VEXTORIN__;
      await b.invoke("vault_init", {{ master: "rig-master-Passw0rd!" }});
      await b.invoke("save_connection", {{ connection: {{ name: "lab-menu", protocol: "telnet", host: "127.0.0.1",
        port: {port}, username: "", authKind: "password" }}, secret: null, keyPassphrase: null }});
      el("button", "Advanced*")?.click();
      return true;""")
    w.wait("return !!el('nav a[href=\"#/terminal\"]')", "the advanced view")
    w.goto("/terminal")
    w.click(w.el("button", "lab-menu*"), double=True)
    w.wait("return document.querySelector('[data-testid=terminal-pane-0] .xterm-rows')?.textContent.includes('lab-menu>')",
           "the prompt")

    def menu(*keys):
        """Opens the terminal's menu with the pointer and picks with the menu's keys."""
        w.click(PANE, button=3)
        w.until(lambda: len(windows(w)) > 1, 5, "the terminal's menu")
        w.key(*keys)
        w.until(lambda: len(windows(w)) == 1, 5, "the menu to close")

    # Up from the top wraps to the last item; Down steps from the first.
    menu("Up", "Return")
    w.check(w.wait("return getSelection().toString() === '' && "
                   "document.querySelector('[data-testid=terminal-pane-0] .xterm-selection div') !== null", "a selection", 30),
            "the last item, Select All, selects the terminal's text")
    menu("Down", "Return")  # Copy
    menu("Down", "Down", "Return")  # Paste
    w.check(w.soon(lambda: "lab-menu>" in received(got), 5),
            f"Copy then Paste send the terminal's text to the device (got {received(got)!r})")


if __name__ == "__main__":
    rig.main(scenario, size=(1280, 832))
