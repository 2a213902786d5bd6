"""The focus is drawn wherever the keyboard can act on it, in the real window
with real X input: a question opened by a pointer click on a connection's
trash icon draws its focused answer as it shows and after every Tab; Return
on Delete hands the focus to the next row, drawn, never to Lock; the mode
switch, pressed by Return, hands the focus to the other view's switch; a
backup that fails slowly leaves the focus on Backup Now, drawn, and Tab goes
on from there; the button that opened a file dialog shows its focus once the
dialog has closed. "Drawn" is read from the page's computed style: a ring (box
shadow) or an outline at least 2 px wide on the focused element. The slow
peer is a TCP listener on loopback that closes each connection after a
moment without a word."""

import rig
from rig import free_port

# The focused element: its name, whether it is drawn as focused, and whether the browser's own
# :focus-visible matched (for the log: after a pointer press it does not).
FOCUS = r"""
  const a = document.activeElement;
  if (!a || a === document.body) return { name: null, drawn: false };
  const s = getComputedStyle(a);
  const spread = Math.max(0, ...[...s.boxShadow.matchAll(/0px 0px 0px ([\d.]+)px/g)].map((m) => +m[1]));
  const outline = s.outlineStyle !== "none" && parseFloat(s.outlineWidth) >= 2;
  return { name: named(a).slice(0, 40), drawn: spread >= 2 || outline, visible: a.matches(":focus-visible") };"""

QUESTION = "document.querySelector('[role=dialog]')"


def row(name):
    return f"[...document.querySelectorAll('aside li')].find((l) => l.textContent.includes({name!r}))"


def focus_is(w, name, what):
    """Checks that the focus comes to `name` (a prefix) and is drawn there (a ring eases in over a moment)."""
    got = w.ask(f"const f = (() => {{ {FOCUS} }})(); return f.name && f.name.startsWith({name!r}) && f.drawn ? f : null;", 30)
    if got:
        w.check(True, f"{what}: the focus on {got['name']!r} is drawn (the browser's :focus-visible: {got['visible']})")
        return
    f = w.page(FOCUS)
    w.check(False, f"{what}: the focus on {name!r}, drawn (it is on {f['name']!r}, drawn: {f['drawn']})")


def scenario(w):
    slow = free_port()
    # accepts, says nothing, and closes after a moment: a backup that fails slowly
    rig.spawn(["socat", f"TCP-LISTEN:{slow},bind=127.0.0.1,reuseaddr,fork", "EXEC:sleep 3"])
    w.page(f"""
      const b = window.__VEXTORIN__;
      await b.invoke("vault_init", {{ master: "rig-master-Passw0rd!" }});
      for (const name of ["lab-a", "lab-b", "lab-c"])
        await b.invoke("save_connection", {{ connection: {{ name, protocol: "telnet", host: "127.0.0.1",
          port: {free_port()}, username: "", authKind: "password" }}, secret: null, keyPassphrase: null }});
      await b.invoke("save_connection", {{ connection: {{ name: "ssh-1-slow", protocol: "ssh",
        host: "127.0.0.1", port: {slow}, username: "admin", authKind: "password" }}, secret: "pw", keyPassphrase: null }});
      window.__rigSaved = await b.invoke("save_connection", {{ connection: {{ name: "ssh-2-saved", protocol: "ssh",
        host: "127.0.0.1", port: {slow}, username: "admin", authKind: "password" }}, secret: "pw", keyPassphrase: null }});
      await b.invoke("save_backup", {{ connectionId: window.__rigSaved, configText: "hostname r1" }});
      el("button", "Advanced*")?.click();
      return true;""")
    w.wait("return !!el('nav a[href=\"#/terminal\"]')", "the advanced view")
    w.goto("/terminal")
    w.box(w.el("button", "lab-b*"))

    # A question opened by the pointer, by a person who uses the mouse (the focus on a control they clicked,
    # which WebKit does not draw, nor then what the page focuses): its focused answer is drawn at once and
    # after each Tab.
    w.click("el('[role=tab]', 'Terminal')")
    w.wait("return document.activeElement === el('[role=tab]', 'Terminal')", "the click to focus the tab", 30)
    w.click(w.el("button", "Delete", row("lab-b")))
    w.wait(f"return !!{QUESTION}", "the question")
    focus_is(w, "Cancel", "opened by a click")
    for i, name in enumerate(["Delete", "Cancel", "Delete"], 1):
        w.key("Tab")
        focus_is(w, name, f"after Tab {i}")
    w.wait("return !document.activeElement.hasAttribute('aria-disabled')", "the answers to be available", 30)
    w.key("Return")
    w.wait(f"return !{QUESTION} && !{row('lab-b')}", "the question to go and the connection with it")
    focus_is(w, "lab-c", "after the delete, the next row")
    w.check(w.page("return !named(document.activeElement).startsWith('Lock')"), "the focus is not on Lock")

    # The mode switch, by Return: the focus goes to the other view's switch, and back.
    w.page("el('button', 'Simple').focus(); return true;")
    w.key("Return")
    focus_is(w, "Advanced", "after switching to the simple view")
    w.key("Return")
    focus_is(w, "Simple", "after switching back to the advanced view")

    # A backup that fails slowly (of a connection with none kept, so that Backup Now is the page's last
    # control): Backup Now keeps the focus, drawn, and Tab moves on from it.
    w.goto("/terminal")
    w.click("el('[role=tab]', 'Backups')")
    w.wait("return el('[role=tab]', 'Backups').getAttribute('aria-selected') === 'true' && "
           "document.activeElement === el('[role=tab]', 'Backups')", "the Backups tab, chosen by the click")
    # Backup Now is disabled until the saved connections have loaded.
    w.wait("return !el('button', 'Backup Now').disabled", "Backup Now to be available")
    w.page("el('button', 'Backup Now').focus(); return true;")
    focus_is(w, "Backup Now", "before the backup")
    w.key("Return")
    w.wait("return el('button', 'Backup Now').getAttribute('aria-busy') === 'true'", "the backup to run", 30)
    w.wait("return !!document.querySelector('[role=alert]')", "the backup to fail", 40)
    focus_is(w, "Backup Now", "after the failed backup")
    w.key("Tab")
    after = w.ask(f"const f = (() => {{ {FOCUS} }})(); return f.name && !f.name.startsWith('Backup Now') ? f : null;", 30)
    w.check(after, f"Tab moves on from Backup Now (to {(after or w.page(FOCUS))['name']!r})")
    w.key("shift+Tab")
    focus_is(w, "Backup Now", "Shift+Tab comes back")

    # A file dialog opened from a button and closed: back in the window, the button shows its focus.
    w.page("const s = field('Select Secure Connection'); "
           "Object.getOwnPropertyDescriptor(HTMLSelectElement.prototype, 'value').set.call(s, window.__rigSaved); "
           "s.dispatchEvent(new Event('change', { bubbles: true })); return true;")
    rest = set(w.xdo("search", "--onlyvisible", "--pid", w.proc.pid).split())
    w.click(w.el("button", "Download Config"))
    chooser = w.until(lambda: set(w.xdo("search", "--onlyvisible", "--pid", w.proc.pid).split()) - rest, 30,
                      "the file dialog")
    # no window manager here: the dialog is given the keys by hand, and the window gets them back the same way
    w.xdo("windowfocus", "--sync", sorted(chooser)[-1])
    w.key("Escape")
    w.until(lambda: set(w.xdo("search", "--onlyvisible", "--pid", w.proc.pid).split()) == rest, 30,
            "the file dialog to close")
    w.xdo("windowfocus", "--sync", w.xid)
    focus_is(w, "Download Config", "after the file dialog closed")


if __name__ == "__main__":
    rig.main(scenario, size=(1280, 832))
