#!/usr/bin/env python3
"""The window's load, sampled from /proc: the window's own process, the
processes it started (its web, network and other helper processes) and the X
server it draws on, each apart: a cost can move from one to another.

  webview_load.py sample <window pid> <out.jsonl>   one line a second until the window ends
  webview_load.py phases <out.jsonl> <phases.json>  CPU (% of one core) and memory per phase

The X server is the Xvfb whose cookie file lies beside $XAUTHORITY (as
tests/xvfb_run.sh starts it); without one only the window's side is counted.
A phase is {"name", "start", "end"} in milliseconds since the epoch, as the
page's clock gives them; the first two seconds of each are left out, so that
what started it has settled.
"""
import json
import os
import sys
import time

TICK = os.sysconf("SC_CLK_TCK")
PAGE_KB = os.sysconf("SC_PAGE_SIZE") // 1024


def read_stat(pid):
    try:
        with open(f"/proc/{pid}/stat") as f:
            return f.read()
    except OSError:
        return None


def fields_of(stat):
    return stat[stat.rindex(")") + 2:].split()


def cpu_of(stat):
    f = fields_of(stat)
    return (int(f[11]) + int(f[12])) / TICK


def rss_of(stat):
    return int(fields_of(stat)[21]) * PAGE_KB


def anon_kb(pid):
    """Resident anonymous memory (the heaps: script objects, malloc, caches), not mapped files."""
    try:
        with open(f"/proc/{pid}/status") as f:
            for line in f:
                if line.startswith("RssAnon:"):
                    return int(line.split()[1])
    except OSError:
        pass
    return 0


def children():
    kids = {}
    for name in os.listdir("/proc"):
        if not name.isdigit():
            continue
        stat = read_stat(name)
        if stat:
            kids.setdefault(int(fields_of(stat)[1]), []).append((int(name), stat))
    return kids


def x_server():
    """The pid of the X server the window draws on, or None."""
    auth = os.environ.get("XAUTHORITY")
    if not auth:
        return None
    cookie = os.path.join(os.path.dirname(auth), "server")
    for name in os.listdir("/proc"):
        if not name.isdigit():
            continue
        try:
            with open(f"/proc/{name}/cmdline", "rb") as f:
                args = f.read().split(b"\0")
        except OSError:
            continue
        if args and os.path.basename(args[0]) == b"Xvfb" and cookie.encode() in args:
            return int(name)
    return None


def sample(root, xpid=None):
    """CPU seconds and resident kB: the window's own process, the processes below it (the web
    process's own memory apart) and the X server."""
    kids = children()
    out = {"window_cpu": 0.0, "window_kb": 0, "cpu": 0.0, "rss_kb": 0, "web_kb": 0, "web_anon_kb": 0, "x_cpu": 0.0}
    own = read_stat(root)
    if own:
        out["window_cpu"], out["window_kb"] = cpu_of(own), rss_of(own)
    todo = [root]
    while todo:
        for pid, stat in kids.get(todo.pop(), []):
            todo.append(pid)
            out["cpu"] += cpu_of(stat)
            kb = rss_of(stat)
            out["rss_kb"] += kb
            # The kernel keeps 15 characters of the name: "WebKitWebProces".
            if stat[stat.index("(") + 1:stat.rindex(")")].startswith("WebKitWebProc"):
                out["web_kb"] += kb
                out["web_anon_kb"] += anon_kb(pid)
    x = read_stat(xpid) if xpid else None
    if x:
        out["x_cpu"] = cpu_of(x)
    return out


def run_sampler(root, out):
    xpid = x_server()
    with open(out, "w") as f:
        while os.path.exists(f"/proc/{root}"):
            row = sample(root, xpid)
            row["t"] = time.time() * 1000
            row["x"] = xpid is not None
            f.write(json.dumps(row) + "\n")
            f.flush()
            time.sleep(1)


def phases(samples_path, phases_path):
    rows = [json.loads(l) for l in open(samples_path) if l.strip()]
    out = []
    for p in json.load(open(phases_path)):
        start, end = p["start"] + 2000, p["end"]
        inside = [r for r in rows if start <= r["t"] <= end]
        if len(inside) < 2:
            out.append({"name": p["name"], "cpu": None, "window_cpu": None, "x_cpu": None, "total_cpu": None,
                        "rss_mb": None, "web_mb": None, "web_anon_mb": None, "window_mb": None})
            continue
        a, b = inside[0], inside[-1]
        secs = (b["t"] - a["t"]) / 1000

        def pct(key):
            return round((b.get(key, 0) - a.get(key, 0)) / secs * 100, 1)

        web, window, x = pct("cpu"), pct("window_cpu"), pct("x_cpu") if b.get("x") else None
        out.append({"name": p["name"], "seconds": round(secs), "cpu": web, "window_cpu": window, "x_cpu": x,
                    "total_cpu": round(web + window + (x or 0), 1),
                    "rss_mb": round(b["rss_kb"] / 1024), "web_mb": round(b["web_kb"] / 1024),
                    "web_anon_mb": round(b.get("web_anon_kb", 0) / 1024),
                    "window_mb": round(b.get("window_kb", 0) / 1024)})
    return out


if __name__ == "__main__":
    if sys.argv[1] == "sample":
        run_sampler(int(sys.argv[2]), sys.argv[3])
    else:
        print(json.dumps(phases(sys.argv[2], sys.argv[3])))
