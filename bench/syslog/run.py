#!/usr/bin/env python3
"""Syslog receiver against rsyslog's UDP input, side by side on loopback in
alternating rounds, both with the same receive buffer (8 MiB asked; printed
as the kernel reports it), a fresh receiver each round:
  - sustained: 300,000 datagrams at 200,000 a second
  - burst: one datagram, then after 2 ms 30,000 of 200 bytes in one run of
    sendmmsg, after a quiet moment
  - 4 senders: the same, 4 senders letting their 30,000 go at once
The figure is kept against sent (our events; rsyslog's lines written), and
the kernel's drops our receiver reported as "syslog://dropped".
Then the CPU each side's process spends on a 1,000-a-second trickle.
Each build given is run as its own side (a tree before a change beside the
tree after it); the first is "vextorin".
Needs root (installs rsyslog when missing; no service started).
   python3 bench/syslog/run.py [build ...] [--rounds N] [--trickle SECONDS] [--only PATTERNS] [--as-user USER]"""
import argparse
import os
import re
import shutil
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(__file__), "..", "lib"))
from cmdhost import CmdHost  # noqa: E402
from netns import ensure_packages  # noqa: E402
from rounds import alternate, table  # noqa: E402
from udp import free_port, rcvbuf_of, settle  # noqa: E402

here = os.path.dirname(os.path.abspath(__file__))
ap = argparse.ArgumentParser()
ap.add_argument("builds", nargs="*", default=[os.path.join(here, "..", "..", "build")])
ap.add_argument("--rounds", type=int, default=5)
ap.add_argument("--trickle", type=float, default=20.0, help="seconds of the 1,000/s trickle (0: none)")
ap.add_argument("--only", default="sustained,burst,senders", help="patterns to run, of sustained,burst,senders")
ap.add_argument("--as-user", default=None,
                help="run both receivers as this user: the receive buffer is then the system's cap (rmem_max)")
opt = ap.parse_args()
RCVBUF = 8 << 20  # what syslog_start asks for
ensure_packages({"rsyslogd": "rsyslog"})
work = tempfile.mkdtemp(prefix="vx-bench-syslog.")
PREFIX = []
if opt.as_user:
    import pwd
    pw = pwd.getpwnam(opt.as_user)
    PREFIX = ["setpriv", f"--reuid={pw.pw_uid}", f"--regid={pw.pw_gid}", "--clear-groups"]
    os.chmod(work, 0o777)
sender = os.path.join(work, "send")
subprocess.run(["cc", "-O2", "-o", sender, os.path.join(here, "send.c"), "-lpthread"], check=True)
TICK = os.sysconf("SC_CLK_TCK")
PATTERNS = [
    ("sustained: 300,000 at 200,000/s", ["rate", "300000", "200000"]),
    ("burst: 1, 2 ms, then 30,000 x 200 B", ["burst", "30000", "1", "200"]),
    ("4 senders: 1, 2 ms, then 4 x 30,000 x 200 B", ["burst", "30000", "4", "200"]),
    ("trickle", ["rate", None, "1000"]),
]
buffers = {}


def cpu_seconds(pid):
    with open(f"/proc/{pid}/stat") as f:
        fields = f.read().rsplit(")", 1)[1].split()
    return (int(fields[11]) + int(fields[12])) / TICK


def send(port, args, trickle_count=None):
    argv = [sender, args[0], str(port)] + [a if a is not None else str(trickle_count) for a in args[1:]]
    out = subprocess.run(argv, check=True, capture_output=True, text=True).stdout
    return int(out.strip())


class Ours:
    def __init__(self, label, build):
        self.label, self.binary = label, os.path.join(build, "bin", "vextorin-cmdhost")

    def start(self):
        self.out_path = os.path.join(work, "host.out")
        self.out = open(self.out_path, "wb")
        self.h = CmdHost(self.binary, stdout=self.out, prefix=PREFIX)
        self.h.reader = None
        self.h.send(1, "syslog_start", {"port": 0})
        for _ in range(200):
            m = re.search(rb'"id":1,"ok":(\d+)', self.read())
            if m:
                self.port = int(m.group(1))
                break
            time.sleep(0.05)
        else:
            raise SystemExit(f"{self.label}: syslog_start did not answer")
        buffers[self.label] = rcvbuf_of(self.port)
        return self.h.proc.pid

    def read(self):
        with open(self.out_path, "rb") as f:
            return f.read()

    def kept(self):
        return self.read().count(b'"event":"syslog://message"')

    def reported_drops(self):
        return sum(int(n) for n in re.findall(rb'"event":"syslog://dropped","payload":\{"count":(\d+)', self.read()))

    def stop(self):
        self.h.close()
        self.out.close()
        os.remove(self.out_path)


class Rsyslog:
    label = "rsyslog imudp"

    def start(self):
        self.port = free_port()
        self.out_path = os.path.join(work, "rsyslog.out")
        conf = os.path.join(work, "rsyslog.conf")
        with open(conf, "w") as f:
            f.write(f'global(workDirectory="{work}")\nmodule(load="imudp")\n'
                    f'input(type="imudp" address="127.0.0.1" port="{self.port}" rcvbufSize="{RCVBUF}")\n'
                    f'*.* action(type="omfile" file="{self.out_path}" template="RSYSLOG_FileFormat")\n')
        self.p = subprocess.Popen(PREFIX + ["rsyslogd", "-n", "-f", conf, "-i", os.path.join(work, "rsyslog.pid")],
                                  stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        for _ in range(100):
            if rcvbuf_of(self.port) > 0:
                break
            time.sleep(0.05)
        buffers[self.label] = rcvbuf_of(self.port)
        return self.p.pid

    def kept(self):
        if not os.path.exists(self.out_path):
            return 0
        with open(self.out_path, "rb") as f:
            return f.read().count(b"bench app: message")

    def reported_drops(self):
        return 0

    def stop(self):
        self.p.terminate()
        self.p.wait()
        if os.path.exists(self.out_path):
            os.remove(self.out_path)


drops = {}


def kept_share(side, args):
    def one():
        side.start()
        time.sleep(1.0)  # a quiet moment: the receiver has gone idle
        sent = send(side.port, args)
        got = settle(side.kept, 120)
        drops.setdefault(side.label, []).append((sent - got, side.reported_drops()))
        side.stop()
        return 100.0 * got / sent
    return one


def trickle_cpu(side):
    def one():
        pid = side.start()
        time.sleep(1.0)
        before = cpu_seconds(pid)
        t0 = time.monotonic()
        count = int(opt.trickle * 1000)
        send(side.port, PATTERNS[3][1], count)
        settle(side.kept, 120)
        used = cpu_seconds(pid) - before
        took = time.monotonic() - t0
        side.stop()
        return 1000.0 * used / took
    return one


sides = [Ours("vextorin" if i == 0 else f"vextorin {os.path.basename(os.path.normpath(b))}", b)
         for i, b in enumerate(opt.builds)] + [Rsyslog()]
try:
    for key, (title, args) in zip(["sustained", "burst", "senders"], PATTERNS[:3]):
        if key not in opt.only.split(","):
            continue
        drops.clear()
        got = alternate([(s.label, kept_share(s, args)) for s in sides], opt.rounds)
        table(f"Syslog over UDP, {title}; receive buffer as the kernel reports it: "
              + ", ".join(f"{k} {v} B" for k, v in buffers.items()),
              got, "% kept of sent", ratio=("vextorin", "rsyslog imudp"), higher_is_better=True)
        for s in sides[:-1]:
            print(f"  {s.label}: lost / reported as dropped per round: "
                  + ", ".join(f"{lost}/{rep}" for lost, rep in drops.get(s.label, [])))
    if opt.trickle <= 0:
        raise SystemExit(0)
    got = alternate([(s.label, trickle_cpu(s)) for s in sides], opt.rounds)
    table(f"Syslog over UDP, 1,000 a second for {opt.trickle:g} s: CPU of the receiving process",
          got, "ms of CPU per second", ratio=("vextorin", "rsyslog imudp"))
finally:
    shutil.rmtree(work, ignore_errors=True)
