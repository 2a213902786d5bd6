#!/usr/bin/env python3
"""1,000 A queries in a row through the system resolver configuration:
dns_lookup through the command host against `dig -f`, both against one dnsmasq
on the loopback of a namespace made here, both timed from process start to
exit. Needs root.   python3 bench/dns/run.py [build-dir] [rounds]"""
import os
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(__file__), "..", "lib"))
from cmdhost import CmdHost  # noqa: E402
from netns import NetNs, ensure_packages  # noqa: E402
from rounds import alternate, table  # noqa: E402

build = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "..", "..", "build")
rounds = int(sys.argv[2]) if len(sys.argv) > 2 else 5
host_bin = os.path.join(build, "bin", "vextorin-cmdhost")
QUERIES = 1000
ensure_packages({"dig": "bind9-dnsutils", "dnsmasq": "dnsmasq-base"})

work = tempfile.mkdtemp(prefix="vx-bench-dns.")
ns = NetNs("dns")
server = None
try:
    ns.write_etc("resolv.conf", "nameserver 127.0.0.1\n")
    ns.write_etc("hosts", "127.0.0.1 localhost\n")
    server = ns.popen(["dnsmasq", "-k", "--no-resolv", "--no-hosts", "--conf-file=/dev/null", "--port=53",
                       "--listen-address=127.0.0.1", "--bind-interfaces", "--user=root",
                       "--address=/www.example.test/192.0.2.10"], stderr=subprocess.DEVNULL)
    time.sleep(0.5)
    with open(f"{work}/queries", "w") as f:
        f.write("www.example.test A\n" * QUERIES)

    def ours():
        t0 = time.perf_counter()
        h = CmdHost(host_bin, ns.name)
        for _ in range(QUERIES):
            ok, val = h.call("dns_lookup", {"host": "www.example.test", "record": "A", "server": None})
            if not ok:
                raise SystemExit(f"dns_lookup failed: {val}")
        h.close()
        return (time.perf_counter() - t0) * 1000 / QUERIES

    def dig():
        t0 = time.perf_counter()
        out = ns.popen(["dig", "+noall", "+answer", "-f", f"{work}/queries"],
                       stdout=subprocess.PIPE).communicate()[0]
        took = (time.perf_counter() - t0) * 1000 / QUERIES
        if out.count(b"192.0.2.10") != QUERIES:
            print(f"  dig answered {out.count(b'192.0.2.10')} of {QUERIES} queries", file=sys.stderr)
        return took

    got = alternate([("dns_lookup x1000 (cmdhost)", ours), ("dig -f x1000", dig)], rounds)
    table(f"DNS: {QUERIES} A queries in a row, system resolver configuration, dnsmasq on loopback",
          got, "ms per query", ratio=("dns_lookup x1000 (cmdhost)", "dig -f x1000"))
finally:
    if server:
        server.terminate()
        server.wait()
    ns.close()
    subprocess.run(["rm", "-rf", work])
