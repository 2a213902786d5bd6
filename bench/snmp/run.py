#!/usr/bin/env python3
"""A cold walk of the agent-modules subtree (about 1,250 OIDs from snmpd): a fresh command
host doing one snmp_walk against a fresh snmpbulkwalk, both with 20
repetitions per request, against one snmpd in a namespace made here, both
timed from process start to exit. Needs root.
   python3 bench/snmp/run.py [build-dir] [rounds]"""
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
ROOT = os.environ.get("VX_SNMP_ROOT", "1.3.6.1.4.1.8072.1")
ensure_packages({"snmpd": "snmpd", "snmpbulkwalk": "snmp"})

work = tempfile.mkdtemp(prefix="vx-bench-snmp.")
ns = NetNs("snmp")
snmpd = None
try:
    with open(f"{work}/snmpd.conf", "w") as f:
        f.write("agentaddress udp:127.0.0.1:161\nrocommunity vxbench 127.0.0.1\nsysName bench\n")
    snmpd = ns.popen(["snmpd", "-f", "-C", "-c", f"{work}/snmpd.conf", "-Lf", f"{work}/log", "-r"],
                     env=dict(os.environ, SNMP_PERSISTENT_DIR=work, MIBS=""))
    for _ in range(100):
        r = subprocess.run(["ip", "netns", "exec", ns.name, "snmpget", "-v2c", "-c", "vxbench", "-t", "0.2",
                            "-r", "0", "127.0.0.1", "1.3.6.1.2.1.1.5.0"], capture_output=True)
        if r.returncode == 0:
            break
        time.sleep(0.05)
    counts = {}

    def ours():
        t0 = time.perf_counter()
        h = CmdHost(host_bin, ns.name)
        ok, val = h.call("snmp_walk", {"host": "127.0.0.1", "community": "vxbench", "oid": ROOT})
        h.close()
        took = (time.perf_counter() - t0) * 1000
        if not ok:
            raise SystemExit(f"snmp_walk failed: {val}")
        counts["ours"] = len(val)
        return took

    def bulkwalk():
        t0 = time.perf_counter()
        out = ns.popen(["snmpbulkwalk", "-v2c", "-c", "vxbench", "-Cr20", "-On", "127.0.0.1", ROOT],
                       stdout=subprocess.PIPE, stderr=subprocess.DEVNULL).communicate()[0]
        took = (time.perf_counter() - t0) * 1000
        counts["peer"] = sum(1 for line in out.splitlines() if line.startswith(b"."))
        return took

    got = alternate([("snmp_walk (cmdhost, cold)", ours), ("snmpbulkwalk -Cr20 (cold)", bulkwalk)], rounds)
    table(f"SNMP: cold walk of {ROOT}, {counts['ours']} OIDs ours, {counts['peer']} snmpbulkwalk",
          got, "ms", ratio=("snmp_walk (cmdhost, cold)", "snmpbulkwalk -Cr20 (cold)"))
finally:
    if snmpd:
        snmpd.terminate()
        snmpd.wait()
    ns.close()
    subprocess.run(["rm", "-rf", work])
