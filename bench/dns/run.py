#!/usr/bin/env python3
"""1,000 A queries in a row through the system resolver configuration:
dns_lookup through the command host against `dig -f`, both against one nsd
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
ensure_packages({"dig": "bind9-dnsutils", "nsd": "nsd"})

work = tempfile.mkdtemp(prefix="vx-bench-dns.")
ns = NetNs("dns")
nsd = None
try:
    with open(f"{work}/zone", "w") as f:
        f.write("$ORIGIN example.test.\n$TTL 300\n@ IN SOA ns1 host 1 3600 900 604800 60\n@ IN NS ns1\n"
                "ns1 IN A 127.0.0.1\nwww IN A 192.0.2.10\n")
    with open(f"{work}/nsd.conf", "w") as f:
        f.write(f'server:\n  ip-address: 127.0.0.1\n  port: 53\n  username: ""\n  chroot: ""\n'
                f'  zonesdir: "{work}"\n  pidfile: "{work}/nsd.pid"\n  database: ""\n'
                f'  zonelistfile: "{work}/zone.list"\n  xfrdfile: "{work}/xfrd.state"\n'
                f'  logfile: "{work}/nsd.log"\n  server-count: 1\nremote-control:\n  control-enable: no\n'
                'zone:\n  name: example.test\n  zonefile: zone\n')
    ns.write_etc("resolv.conf", "nameserver 127.0.0.1\n")
    ns.write_etc("hosts", "127.0.0.1 localhost\n")
    nsd = ns.popen(["nsd", "-d", "-c", f"{work}/nsd.conf"])
    for _ in range(100):
        if os.path.exists(f"{work}/nsd.pid"):
            break
        time.sleep(0.05)
    time.sleep(0.3)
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
    table(f"DNS: {QUERIES} A queries in a row, system resolver configuration, nsd on loopback",
          got, "ms per query", ratio=("dns_lookup x1000 (cmdhost)", "dig -f x1000"))
finally:
    if nsd:
        nsd.terminate()
        nsd.wait()
    ns.close()
    subprocess.run(["rm", "-rf", work])
