"""The page's calls live and end with their page.

The window answers a flood of page calls and lives: rounds of 1,500 calls
sent at once, half port scans of a closed loopback port (answered from worker
threads), half port-list parses (answered on the GTK thread), every call
answered each round; reloads in the middle of a round leave the old
document's calls unanswered and the window up. A test build ends the window
if a reply or its JavaScript context were released off the GTK thread.

A reload ends the old page's tasks: a port scan whose connects hang ends with
its page, so the new page scans at once and is told nothing; an SNMP walk of
a silent agent runs on to its time-out, so the new page's calls go on after
the bound, the window says (in the page's language) that the old page's tools
had not all ended, and the new page's own walk is refused with a worded
answer until the old one has ended."""

import json
import socket
import time

import rig
from rig import free_port

ROUNDS = 60
PER_ROUND = 1500


def send_round(port, wait=True):
    return f"""
      const h = window.webkit.messageHandlers.vextorin;
      const calls = [];
      for (let i = 0; i < {PER_ROUND}; i++)
        calls.push(i % 2 ? h.postMessage({{ cmd: "parse_ports_spec", args: {{ spec: "1-3,8080" }} }})
                         : h.postMessage({{ cmd: "port_scan", args: {{ target: "127.0.0.1", ports: [{port}], timeoutMs: 500 }} }}));
      if (!{json.dumps(wait)}) return true;
      const got = await Promise.all(calls);
      const scans = got.filter((a, i) => i % 2 === 0 && a && Array.isArray(a.ok) && a.ok[0]?.state === "closed").length;
      const parses = got.filter((a, i) => i % 2 === 1 && a && Array.isArray(a.ok) && a.ok.length === 4).length;
      return {{ scans, parses }};"""


def back(w):
    try:
        return w.page("return document.readyState === 'complete' && window.__rigMark === undefined && "
                      "!!document.querySelector('nav, main');", timeout=5)
    except rig.Fail:
        return False


def connecting_to(port):
    """Whether a connect to the loopback port waits for its answer (SYN_SENT in /proc/net/tcp)."""
    with open("/proc/net/tcp") as f:
        rows = [line.split() for line in f.readlines()[1:]]
    return any(r[2].endswith(f":{port:04X}") and r[3] == "02" for r in rows)


def shell_asks(w, what):
    return w.page(f"return await window.webkit.messageHandlers.vxWindow.postMessage({what!r});")


def reload_and_time(w, what):
    """Reloads the page; prints how long until the new page's first call was answered."""
    w.page("window.__rigMark = 1; setTimeout(() => location.reload(), 0); return true;")
    start = time.monotonic()
    w.check(w.soon(lambda: back(w), 30), f"{what}: the page is back after a reload")
    w.page("return await window.__VEXTORIN__.invoke('parse_ports_spec', { spec: '22' });", timeout=30)
    print(f"figure: {what}: the new page's first call answered {time.monotonic() - start:.2f} s after the reload",
          flush=True)


def scenario(w):
    port = free_port()  # nothing listens: each scan answers "closed" at once
    short = []
    for n in range(ROUNDS):
        if n % 20 == 10:
            # A reload with a round in flight: the old document's replies are released unanswered.
            w.page("window.__rigMark = 1; " + send_round(port, wait=False))
            w.page("setTimeout(() => location.reload(), 0); return true;")
            w.check(w.soon(lambda: back(w), 30), f"round {n}: the page is back after a reload amid its calls")
            continue
        got = w.page(send_round(port), timeout=60)
        if got != {"scans": PER_ROUND // 2, "parses": PER_ROUND // 2}:
            short.append((n, got))
    w.check(not short, f"every call of every round answered ({short[:3]!r})")
    w.check(w.proc.poll() is None, "the window is still up")
    w.check(w.page("return (await window.__VEXTORIN__.invoke('parse_ports_spec', { spec: '22' }))[0] === 22;"),
            "and still answers the page")

    # A listener whose queue is full drops every connect: a scan of it hangs for its whole time-out.
    silent = socket.socket()
    silent.bind(("127.0.0.1", 0))
    silent.listen(0)
    filler = socket.create_connection(silent.getsockname())
    hang = silent.getsockname()[1]
    scan = (f"h.postMessage({{ cmd: 'port_scan', args: {{ target: '127.0.0.1', ports: [{hang}], "
            "timeoutMs: 10000 } })")
    w.page(f"const h = window.webkit.messageHandlers.vextorin; window.__rigScan = 'running'; "
           f"{scan}.then(() => window.__rigScan = 'answered'); return true;")
    w.until(lambda: connecting_to(hang), 10, "the scan's connect in flight")
    w.check(w.page("return window.__rigScan;") == "running", "the old page's scan hangs on its silent port")
    reload_and_time(w, "a hanging scan")
    w.check(w.soon(lambda: not connecting_to(hang), 30), "the old page's scan has closed its connect")
    got = w.page(f"const h = window.webkit.messageHandlers.vextorin; return await h.postMessage("
                 f"{{ cmd: 'port_scan', args: {{ target: '127.0.0.1', ports: [{port}], timeoutMs: 500 }} }});")
    w.check(isinstance(got, dict) and isinstance(got.get("ok"), list),
            f"the scan ended with its page: the new page scans at once ({got!r})")
    w.check(not shell_asks(w, "notice"), "a scan that ends with its page is no news: no notice")

    # An SNMP walk of an agent that never answers runs on to its own time-out; the page reads German.
    w.page("""const s = document.querySelector('select[aria-label="Select language"]');
      Object.getOwnPropertyDescriptor(HTMLSelectElement.prototype, 'value').set.call(s, 'de');
      s.dispatchEvent(new Event('change', { bubbles: true })); return true;""")
    w.check(w.wait("return [...document.querySelectorAll('select')].some((e) => e.value === 'de') && "
                   "!document.querySelector('select[aria-label=\"Select language\"]');", "the page in German"),
            "the page reads German")
    agent = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
    agent.bind(("127.0.0.1", 161))  # the namespace is the scenario's own
    walk = ("h.postMessage({ cmd: 'snmp_walk', args: { host: '127.0.0.1', community: 'public', "
            "oid: '1.3.6.1.2.1.1' } })")
    w.page(f"const h = window.webkit.messageHandlers.vextorin; {walk}; return true;")
    w.until(lambda: agent.recv(1500, socket.MSG_PEEK), 10, "the walk's first question")
    reload_and_time(w, "a walk that runs on")
    notice = w.wait("return await window.webkit.messageHandlers.vxWindow.postMessage('notice');", "the notice", 10)
    w.check("nicht alle innerhalb von 2 Sekunden beendet" in (notice or ""),
            f"the window says so, in the page's language ({notice!r})")
    got = w.page(f"const h = window.webkit.messageHandlers.vextorin; return await {walk};")
    w.check(got == {"err": "The previous page's run of this task has not ended yet; try again in a moment"},
            f"the new page's walk is refused beside the old one ({got!r})")
    got = w.page(f"const h = window.webkit.messageHandlers.vextorin; "
                 f"for (let i = 0; i < 200; i++) {{ const a = await {walk}; "
                 "if (!String(a.err).startsWith(\"The previous page's\")) return a; "
                 "await new Promise((r) => setTimeout(r, 100)); } return null;", timeout=60)
    w.check(isinstance(got, dict) and "previous page" not in str(got.get("err")),
            f"once the old walk has ended, the new page's walk runs ({got!r})")
    filler.close()
    silent.close()
    agent.close()
    w.close()
    with open(w.log.name) as f:
        log = f.read()
    w.check("ran off the GTK thread" not in log, "nothing of JavaScriptCore was touched off the GTK thread")


if __name__ == "__main__":
    rig.main(scenario, size=(1024, 600))
