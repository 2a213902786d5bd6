#!/usr/bin/env python3
"""The web view's load: the processes the window started (its web, network and
any other helper processes; not the window's own process), sampled from /proc.

  webview_load.py sample <window pid> <out.jsonl>   one line a second until the window ends
  webview_load.py phases <out.jsonl> <phases.json>  CPU (% of one core) and memory per phase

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


def children():
    kids = {}
    for name in os.listdir("/proc"):
        if not name.isdigit():
            continue
        try:
            with open(f"/proc/{name}/stat") as f:
                stat = f.read()
        except OSError:
            continue
        fields = stat[stat.rindex(")") + 2:].split()
        kids.setdefault(int(fields[1]), []).append((int(name), stat))
    return kids


def sample(root):
    """CPU seconds and resident kB of every process below `root`, and the web process's own."""
    kids = children()
    todo, cpu, rss, web_rss = [root], 0.0, 0, 0
    while todo:
        for pid, stat in kids.get(todo.pop(), []):
            todo.append(pid)
            fields = stat[stat.rindex(")") + 2:].split()
            cpu += (int(fields[11]) + int(fields[12])) / TICK
            kb = int(fields[21]) * PAGE_KB
            rss += kb
            # The kernel keeps 15 characters of the name: "WebKitWebProces".
            if stat[stat.index("(") + 1:stat.rindex(")")].startswith("WebKitWebProc"):
                web_rss += kb
    return cpu, rss, web_rss


def run_sampler(root, out):
    with open(out, "w") as f:
        while os.path.exists(f"/proc/{root}"):
            cpu, rss, web = sample(root)
            f.write(json.dumps({"t": time.time() * 1000, "cpu": cpu, "rss_kb": rss, "web_kb": web}) + "\n")
            f.flush()
            time.sleep(1)


def phases(samples_path, phases_path):
    rows = [json.loads(l) for l in open(samples_path) if l.strip()]
    out = []
    for p in json.load(open(phases_path)):
        start, end = p["start"] + 2000, p["end"]
        inside = [r for r in rows if start <= r["t"] <= end]
        if len(inside) < 2:
            out.append({"name": p["name"], "cpu": None, "rss_mb": None, "web_mb": None})
            continue
        a, b = inside[0], inside[-1]
        cpu = (b["cpu"] - a["cpu"]) / ((b["t"] - a["t"]) / 1000) * 100
        out.append({"name": p["name"], "cpu": round(cpu, 1), "seconds": round((b["t"] - a["t"]) / 1000),
                    "rss_mb": round(b["rss_kb"] / 1024), "web_mb": round(b["web_kb"] / 1024)})
    return out


if __name__ == "__main__":
    if sys.argv[1] == "sample":
        run_sampler(int(sys.argv[2]), sys.argv[3])
    else:
        print(json.dumps(phases(sys.argv[2], sys.argv[3])))
