"""The Terminal page's keyboard as a person uses it: a double-click on a saved
connection leaves the keys with the session it opened, Enter on the row too,
and keys on the page with no terminal to take them are the page's (Tab moves
focus). The device is a line peer on loopback that keeps what it receives."""

import os

import rig
from rig import free_port, received

TERM_TEXT = "const t = document.querySelector('[data-testid=terminal-pane-0] .xterm-rows'); return t ? t.textContent : '';"
TERM_FOCUSED = ("const a = document.activeElement; "
                "return !!a && a.classList.contains('xterm-helper-textarea') && !!a.closest('[data-testid=terminal-pane-0]');")


def scenario(w):
    port = free_port()
    got = os.path.join(w.art, "received")
    # The device: a prompt, then every byte it is sent kept in `got`.
    device = os.path.join(w.art, "device.sh")
    with open(device, "w") as f:
        f.write(f"printf 'lab> '\nexec cat >> {got}\n")
    rig.spawn(["socat", f"TCP-LISTEN:{port},bind=127.0.0.1,reuseaddr,fork", f"EXEC:sh {device}"])
    w.page(f"""
      const b = window.__VEXTORIN__;
      await b.invoke("vault_init", {{ master: "rig-master-Passw0rd!" }});
      await b.invoke("save_connection", {{ connection: {{ name: "lab-telnet", protocol: "telnet", host: "127.0.0.1",
        port: {port}, username: "", authKind: "password" }}, secret: null, keyPassphrase: null }});
      el("button", "Advanced*")?.click();
      return true;""")
    w.wait("return !!el('nav a[href=\"#/terminal\"]')", "the advanced view")

    # Keys on the page after a return (as the back button returns) with no terminal: Tab moves the focus.
    w.goto("/terminal")
    w.wait("return !!el('button', 'lab-telnet*')", "the connection list")
    w.goto("/")
    w.wait("return !el('button', 'lab-telnet*')", "another page")
    w.goto("/terminal")
    w.wait("return !!el('button', 'lab-telnet*')", "the connection list again")
    w.click("document.querySelector('main h1')")  # the page itself, where no field takes keys
    w.key("Tab")
    w.check(w.wait("return document.activeElement !== document.body && document.activeElement.tagName", "focus to move", 30),
            "Tab on the page moves the focus at once after a return")

    # A double-click on the saved connection: the session's terminal has the keys.
    w.click(w.el("button", "lab-telnet*"), double=True)
    w.check(w.wait(TERM_TEXT.replace("return t ?", "return t && t.textContent.includes('lab>') ?"), "the prompt"),
            "the double-clicked connection shows the device's prompt")
    w.check(w.wait(TERM_FOCUSED, "the terminal to have the keys", 30), "the terminal has the keys after a double-click")
    w.type("show version")
    w.key("Return")
    w.check(w.soon(lambda: "show version" in received(got)),
            "keys typed after the double-click reach the device")


if __name__ == "__main__":
    rig.main(scenario, size=(1280, 832))
