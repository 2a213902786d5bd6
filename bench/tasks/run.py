#!/usr/bin/env python3
"""What a task command costs over a quick one: 2,000 calls in a row through
one command host, each answered before the next is sent, of a quick command
(`syslog_stop`) and of a task command that fails its first check at once
(`dns_lookup` with an empty host), in alternating rounds. The difference of
the medians is the runtime's per-call overhead.
   python3 bench/tasks/run.py [build-dir] [rounds]"""
import os
import statistics
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(__file__), "..", "lib"))
from cmdhost import CmdHost  # noqa: E402
from rounds import alternate, table  # noqa: E402

build = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "..", "..", "build")
rounds = int(sys.argv[2]) if len(sys.argv) > 2 else 5
CALLS = 2000
host = CmdHost(os.path.join(build, "bin", "vextorin-cmdhost"))


def run(cmd, args):
    def one_round():
        t0 = time.perf_counter()
        for _ in range(CALLS):
            host.call(cmd, args)
        return (time.perf_counter() - t0) * 1000 / CALLS
    return one_round


try:
    quick, task = "quick: syslog_stop", "task: dns_lookup (empty host)"
    got = alternate([(quick, run("syslog_stop", {})),
                     (task, run("dns_lookup", {"host": "", "record": "A", "server": None}))], rounds)
    table(f"{CALLS} calls in a row through the command host", got, "ms per call", ratio=(task, quick))
    print(f"{'task overhead (median diff)':<28} {statistics.median(got[task]) - statistics.median(got[quick]):>25.4f}  ms")
finally:
    host.close()
