"""Key to paint in the real window: 20 keys typed 30 ms apart into a form's
field (DNS on Diagnostics, the connection editor's name), per key the time
the page took to handle it and the time from the key's event to the end of
the frame that shows it, how many of the 20 showed when typing ended, and the
CPU each process of the window spent. Run by keys.sh (rig.py's window)."""

import os
import statistics
import time

import rig

MEASURE = """
  window.__keyT = [];
  if (!window.__benchTimer) {
    window.__benchTimer = true;
    let start = 0, stamp = 0;
    addEventListener('keydown', (e) => { start = performance.now(); stamp = e.timeStamp; }, true);
    addEventListener('input', () => { const s = start, t = stamp, handled = performance.now() - s;
      requestAnimationFrame(() => setTimeout(() => window.__keyT.push([handled, performance.now() - t]), 0)); });
  }
  return true;"""

TEXT = "abcdefghijklmnopqrst"


def ppid(p):
    return int(open(f"/proc/{p}/stat").read().rsplit(")", 1)[1].split()[1])


def cpu_ms(p):
    f = open(f"/proc/{p}/stat").read().rsplit(")", 1)[1].split()
    return (int(f[11]) + int(f[12])) * 1000 / os.sysconf("SC_CLK_TCK")


def window_processes(w):
    """The window's process, its web processes and this run's X server."""
    x_parent = ppid(ppid(os.getpid()))  # xvfb_run.sh started both the X server and our session
    found = {}
    for p in filter(str.isdigit, os.listdir("/proc")):
        try:
            name, parent = open(f"/proc/{p}/comm").read().strip(), ppid(p)
        except OSError:
            continue
        if int(p) == w.proc.pid or parent == w.proc.pid or (name == "Xvfb" and parent == x_parent):
            found[p] = "window" if int(p) == w.proc.pid else name
    return found


def scenario(w):
    w.page('el("button", "Advanced*")?.click(); return true;')
    w.page('await window.__VEXTORIN__.invoke("vault_init", { master: "bench-master-Passw0rd!" }); return true;')
    print(f"{'form':<20} {'shown at end':>12} {'paint median':>12} {'paint max':>9} {'handling':>8}  CPU ms per key")
    for form, route, opener, label in [
            ("DNS", "/diagnostics", "el('[role=tab]', 'DNS')", "Hostname"),
            ("connection editor", "/terminal", "el('button', 'New connection')", "Name")]:
        w.goto(route)
        w.wait(f"return !!{opener}", form, 15)
        w.page(f"{opener}.click(); return true;")
        x, y = w.at(w.field(label))
        w.page(MEASURE)
        w.xdo("mousemove", x, y)
        w.xdo("click", 1)
        w.xdo("key", "ctrl+a")
        time.sleep(0.5)
        procs = window_processes(w)
        before = {p: cpu_ms(p) for p in procs}
        w.type(TEXT, delay=30)
        shown = len(w.page(f"return {w.field(label)}.value;"))
        times = w.wait(f"return window.__keyT.length >= {len(TEXT)} && window.__keyT;", "every key's frame", 15) or []
        spent = {}
        for p, name in procs.items():
            try:
                spent[name] = spent.get(name, 0) + cpu_ms(p) - before[p]
            except OSError:
                pass
        paint = [t[1] for t in times] or [0]
        handled = [t[0] for t in times] or [0]
        cpu = ", ".join(f"{n} {v / len(TEXT):.1f}" for n, v in sorted(spent.items()))
        print(f"{form:<20} {shown:>9}/20 {statistics.median(paint):>9.1f} ms {max(paint):>6.0f} ms "
              f"{statistics.median(handled):>5.1f} ms  {cpu}", flush=True)
        w.page("document.querySelector('[role=dialog]') && el('button', 'Cancel')?.click(); return true;")


if __name__ == "__main__":
    rig.main(scenario, size=(1280, 832))
