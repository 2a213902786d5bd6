#!/usr/bin/env python3
"""Look-ups of a name from a block-list-sized hosts file (150,000 lines),
per build given (for example the tree before a change and after it), in a
namespace made here whose hosts file is that file: the first `dns_lookup`
of the name by a fresh command host (the file parsed), then 200 `port_scan`
calls in a row of one closed port. Needs root.
    python3 bench/dns/hosts_file.py BUILD-DIR [BUILD-DIR...] [--rounds N]"""
import os
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(__file__), "..", "lib"))
from cmdhost import CmdHost  # noqa: E402
from netns import NetNs  # noqa: E402
from rounds import alternate, table  # noqa: E402

args = sys.argv[1:]
rounds = 5
if "--rounds" in args:
    i = args.index("--rounds")
    rounds = int(args[i + 1])
    del args[i:i + 2]
builds = args or [os.path.join(os.path.dirname(__file__), "..", "..", "build")]
LINES = 150_000
CALLS = 200
NAME = "wanted.vx-bench"

ns = NetNs("hosts")
try:
    lines = ["127.0.0.1 localhost"]
    lines += [f"0.0.0.0 blocked{i}.ads.vx-bench" for i in range(LINES - 2)]
    lines.append(f"127.0.0.1 {NAME}")
    ns.write_etc("hosts", "\n".join(lines) + "\n")
    ns.write_etc("resolv.conf", "nameserver 127.0.0.1\n")

    def side(build):
        binary = os.path.join(build, "bin", "vextorin-cmdhost")

        def run():
            h = CmdHost(binary, ns.name)
            t0 = time.perf_counter()
            ok, val = h.call("dns_lookup", {"host": NAME, "record": "A", "server": None})
            if not ok:
                raise SystemExit(f"dns_lookup failed: {val}")
            first.setdefault(label_of[build], []).append((time.perf_counter() - t0) * 1000)
            t0 = time.perf_counter()
            for _ in range(CALLS):
                ok, val = h.call("port_scan", {"target": NAME, "ports": [9], "timeoutMs": 100})
                if not ok:
                    raise SystemExit(f"port_scan failed: {val}")
            took = (time.perf_counter() - t0) * 1000 / CALLS
            h.close()
            return took

        return run

    first = {}
    labels = [f"{os.path.basename(os.path.normpath(os.path.join(b, '..' if b.endswith('build-dev') else '.')))}"
              f"/{os.path.basename(os.path.normpath(b))}" for b in builds]
    label_of = dict(zip(builds, labels))
    got = alternate([(label, side(b)) for label, b in zip(labels, builds)], rounds)
    table(f"First dns_lookup of a hosts-file name by a fresh command host, {LINES:,}-line hosts file",
          first, "ms", ratio=(labels[-1], labels[0]) if len(labels) > 1 else None)
    table(f"Port scan of a hosts-file name, {LINES:,}-line hosts file, {CALLS} calls in a row",
          got, "ms per call", ratio=(labels[-1], labels[0]) if len(labels) > 1 else None)
finally:
    ns.close()
