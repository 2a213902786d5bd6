"""Every form as a quick typist uses it: select a field, type (keys 30 ms
apart), click the next field or the form's button at once, with no wait for
the text to show. Each run or save must use the whole of what was typed, in
the field it was typed into. What the page hands the back end is read from
the command channel itself; the remote check's request from what it stored.
(How soon each key shows is bench/window/keys.sh's figure, not a check.)"""

import json

import rig
from rig import free_port

# Records what the page sends over the command channel, as sent.
RECORD_CALLS = """
  const h = window.webkit.messageHandlers.vextorin;
  if (!window.__rigCalls) {
    window.__rigCalls = [];
    const send = h.postMessage.bind(h);
    h.postMessage = (m) => { window.__rigCalls.push(JSON.parse(JSON.stringify(m))); return send(m); };
  }
  return true;"""


def tab(name):
    return f"(el('[role=tab]', {json.dumps(name)}) || el('button', {json.dumps(name)}))"


# (form, route, setup page script or None, [(field, text)], button, how to read what was used, expected)
# `used` is a page expression body returning what the run or save used (null until it happened).
def call(cmd, pick):
    return f"const c = window.__rigCalls.filter((c) => c.cmd === {json.dumps(cmd)}).at(-1); return c ? {pick} : null;"


SSH_PORT = free_port()
FORMS = [
    ("connection editor", "/terminal", "el('button', 'New connection').click();",
     [("Name", "core switch 9"), ("Host", "sw9.lab.example"), ("Port", str(SSH_PORT)), ("Username", "netops"),
      ("Password", "s3cret pass")], "el('button', 'Save')",
     call("save_connection", "[c.args.connection.name, c.args.connection.host, c.args.connection.port, "
          "c.args.connection.username, c.args.secret]"),
     ["core switch 9", "sw9.lab.example", SSH_PORT, "netops", "s3cret pass"]),
    ("ping", "/diagnostics", f"{tab('Ping')}.click();", [("Target Host or IP", "127.0.0.1")],
     "el('button', 'Start Ping')", call("start_ping", "[c.args.options.host]"), ["127.0.0.1"]),
    ("trace", "/diagnostics", f"{tab('Traceroute')}.click();", [("Target host or IP", "127.0.0.1")],
     "el('button', 'Trace')", call("start_mtr", "[c.args.target]"), ["127.0.0.1"]),
    ("DNS", "/diagnostics", f"{tab('DNS')}.click();",
     [("Hostname", "mail.lab.example"), ("Custom nameserver (optional)", "127.0.0.53")], "el('button', 'Lookup')",
     call("dns_lookup", "[c.args.host, c.args.server]"), ["mail.lab.example", "127.0.0.53"]),
    ("port scan", "/diagnostics", f"{tab('Port Scan')}.click();",
     [("Target host or IP", "127.0.0.1"), ("Ports", "1-1024,8443")], "el('button', 'Scan')",
     call("port_scan", "[c.args.target, c.args.ports.length, c.args.ports.at(-1)]"), ["127.0.0.1", 1025, 8443]),
    ("TLS", "/diagnostics", f"{tab('TLS / SSL')}.click();", [("Host", "web.lab.example"), ("Port", "8443")],
     "el('button', 'Check')", call("tls_inspect", "[c.args.host, c.args.port]"), ["web.lab.example", 8443]),
    ("WHOIS", "/diagnostics", f"{tab('WHOIS')}.click();", [("Domain or IP", "example.org")],
     "el('button', 'Lookup')", call("whois_lookup", "[c.args.query]"), ["example.org"]),
    ("Wake-on-LAN", "/diagnostics", f"{tab('Wake-on-LAN')}.click();",
     [("Target MAC address", "00:1a:2b:3c:4d:5e"), ("Broadcast address (optional)", "127.255.255.255")],
     "el('button', 'Send magic packet')", call("wake_on_lan", "[c.args.mac, c.args.broadcast]"),
     ["00:1a:2b:3c:4d:5e", "127.255.255.255"]),
    ("sweep", "/scan", f"{tab('Subnet Sweep')}.click();",
     [("Subnet (CIDR)", "127.0.0.0/30"), ("Probe ports (optional)", "22,8443")], "el('button', 'Sweep')",
     call("subnet_sweep", "[c.args.cidr, c.args.ports]"), ["127.0.0.0/30", [22, 8443]]),
    ("Topology", "/topology", None, [("LAN subnet (CIDR)", "127.0.0.0/30")], "el('button', 'Scan LAN')",
     call("subnet_sweep", "[c.args.cidr]"), ["127.0.0.0/30"]),
    ("Remote checks", "/inbox",
     "el('button', 'Request a check').click(); await new Promise((r) => setTimeout(r, 300)); "
     "const mtr = [...document.querySelectorAll('label')].find((l) => l.textContent.startsWith('Path trace'));"
     "if (!mtr.querySelector('input').checked) mtr.click();",
     [("Trace target", "web.lab.example"), ("Note for the worker", "Please run from home"), ("From", "IT desk")],
     "el('button', 'Create check link')",
     "const e = JSON.parse(localStorage.getItem('vextorin_remote_inbox') || '[]')[0]; "
     "return e ? [e.battery.find((t) => t.kind === 'mtr')?.target ?? JSON.stringify(e.battery), e.note] : null;",
     ["web.lab.example", "Please run from home"]),
]

def select_and_type(w, spot, text):
    # where a person's eyes already are: no look at the page between the click and the keys
    w.xdo("mousemove", *spot)
    w.xdo("click", 1)
    w.key("ctrl+a")
    w.type(text, delay=30)


def scenario(w):
    w.page("""
      const b = window.__VEXTORIN__;
      await b.invoke("vault_init", { master: "rig-master-Passw0rd!" });
      el("button", "Advanced*")?.click();
      return true;""")
    w.wait("return !!el('nav a[href=\"#/terminal\"]')", "the advanced view")
    w.page(RECORD_CALLS)

    for form, route, setup, fields, button, used, want in FORMS:
        w.goto(route)
        if setup:
            w.wait(f"return !!({setup.split(';')[0].replace('.click()', '')})", f"{form}: its page", 15)
            w.page(setup + " return true;")
        spots = [w.at(w.field(label)) for label, _ in fields]
        go = w.at(button)  # may be disabled until the fields are filled
        for spot, (_, text) in zip(spots, fields):
            select_and_type(w, spot, text)
        w.xdo("mousemove", *go)
        w.xdo("click", 1)
        got = w.wait(used, f"{form}: the run", 10)
        w.check(got == want, f"{form}: the run used what was typed, each in its field ({got!r})")
        w.page("window.__VEXTORIN__.invoke('stop_ping'); window.__VEXTORIN__.invoke('stop_mtr'); return true;")

    # 20 quick keys in one field, then at once a click on the next: every key lands, in order, in the first.
    w.goto("/diagnostics")
    w.wait(f"return !!{tab('DNS')}", "DNS: its page", 15)
    w.page(f"{tab('DNS')}.click(); return true;")
    host, server = w.at(w.field("Hostname")), w.at(w.field("Custom nameserver (optional)"))
    select_and_type(w, host, "abcdefghijklmnopqrst")
    w.xdo("mousemove", *server)
    w.xdo("click", 1)
    got = w.wait(f"const v = {w.field('Hostname')}.value; return v.length >= 20 && v;", "the keys", 10)
    w.check(got == "abcdefghijklmnopqrst", f"20 keys typed 30 ms apart all land in their field, in order ({got!r})")
    w.check(w.wait(f"return document.activeElement === {w.field('Custom nameserver (optional)')};", "the click", 30),
            "the click made after them takes the focus after them")

if __name__ == "__main__":
    rig.main(scenario, size=(1280, 832))
