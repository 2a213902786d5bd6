#!/usr/bin/env python3
"""Where a bulk dns_lookup's cost goes, in counts that come out the same on
a busy machine as on a quiet one: the times per query one of the command
host's threads went to sleep and had to be woken (voluntary context
switches, summed over its threads from /proc), and its instructions per
query (callgrind), each from a run with no query and one
with QUERIES A queries in a row (as bench/dns/run.py asks them), against one
dnsmasq on the loopback of a namespace made here; then the costliest
functions of the run with queries. Needs root and valgrind.
    python3 bench/dns/profile.py [build-dir] [queries]"""
import os
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(__file__), "..", "lib"))
from cmdhost import CmdHost  # noqa: E402
from netns import NetNs, ensure_packages  # noqa: E402

build = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "..", "..", "build")
queries = int(sys.argv[2]) if len(sys.argv) > 2 else 300
host_bin = os.path.abspath(os.path.join(build, "bin", "vextorin-cmdhost"))
ensure_packages({"dnsmasq": "dnsmasq-base", "valgrind": "valgrind"})

work = tempfile.mkdtemp(prefix="vx-profile-dns.")
ns = NetNs("dnsprof")
server = None


def sleeps(pid):
    total = 0
    for task in os.listdir(f"/proc/{pid}/task"):
        try:
            for line in open(f"/proc/{pid}/task/{task}/status"):
                if line.startswith("voluntary_ctxt_switches:"):
                    total += int(line.split()[1])
        except OSError:
            pass  # a thread that has just ended
    return total


def run(wrap, n):
    wrapper = f"{work}/host.sh"
    with open(wrapper, "w") as f:
        f.write(f"#!/bin/sh\nexec {wrap} {host_bin}\n" if wrap else f"#!/bin/sh\nexec {host_bin}\n")
    os.chmod(wrapper, 0o755)
    h = CmdHost(wrapper, ns.name)
    for _ in range(n):
        ok, val = h.call("dns_lookup", {"host": "www.example.test", "record": "A", "server": None})
        if not ok:
            raise SystemExit(f"dns_lookup failed: {val}")
    slept = sleeps(h.proc.pid)
    h.close()
    return slept


def instructions(out):
    for line in open(out):
        if line.startswith("summary:") or line.startswith("totals:"):
            return int(line.split()[1])
    raise SystemExit(f"no totals in {out}")


try:
    ns.write_etc("resolv.conf", "nameserver 127.0.0.1\n")
    ns.write_etc("hosts", "127.0.0.1 localhost\n")
    server = ns.popen(["dnsmasq", "-k", "--no-resolv", "--no-hosts", "--conf-file=/dev/null", "--port=53",
                       "--listen-address=127.0.0.1", "--bind-interfaces", "--user=root",
                       "--address=/www.example.test/192.0.2.10"], stderr=subprocess.DEVNULL)
    time.sleep(0.5)
    totals, cs = {}, {}
    for n in (0, queries):
        cs[n] = run("", n)
        out = f"{work}/callgrind.{n}"
        run(f"valgrind --tool=callgrind --callgrind-out-file={out} --separate-threads=no", n)
        totals[n] = instructions(out)
    per = (totals[queries] - totals[0]) / queries
    print(f"\nDNS: {queries} A queries in a row, system resolver configuration")
    print(f"sleeps per query (voluntary context switches, all threads): {(cs[queries] - cs[0]) / queries:.2f}")
    print(f"instructions, whole run without queries: {totals[0]:,}")
    print(f"instructions, whole run with {queries} queries: {totals[queries]:,}")
    print(f"instructions per query (all threads): {per:,.0f}")
    print("\ncostliest functions, inclusive, of the run with queries:")
    annotate = subprocess.run(["callgrind_annotate", "--inclusive=yes", "--threshold=99",
                               f"{work}/callgrind.{queries}"], capture_output=True, text=True).stdout
    shown = 0
    for line in annotate.splitlines():
        if "(" in line and ":" in line and shown < 40 and line.strip()[:1].isdigit():
            print("  " + line.strip()[:160])
            shown += 1
finally:
    if server:
        server.terminate()
        server.wait()
    ns.close()
    subprocess.run(["rm", "-rf", work])
