#!/usr/bin/env python3
"""Real tftp-hpa gets and puts over a lossy, slow link, beside a flood.

Two namespaces made here, joined by a veth: the server's (our command host
under a descriptor limit, or in.tftpd as the reference) and the LAN's, where
the real clients run from 10.79.0.2 and the flood from 200 addresses of its
own, behind 10.79.0.2 as their gateway: the kernel's neighbour table is one
for every namespace, and a flood that held 200 of its entries per cell would
crowd out whatever else runs on the machine. nftables drops the real
clients' datagrams at random, each way; a preloaded shim of this script's
own holds each of their sends and receives for the delay (the kernel here
has no netem). Every transfer must arrive whole (cmp); each cell prints one
row of the table.

  lossy_link.py --lean  BUILD   a representative subset; exits 1 unless every
                                transfer is whole (77: skipped, no root)
  lossy_link.py --full  BUILD   the whole matrix, printed as a table
  lossy_link.py --served BUILD  a client asking every 3 s under each flood,
                                ours and in.tftpd: served within 10 s, state
"""
import argparse
import concurrent.futures
import json
import os
import random
import select
import signal
import socket
import struct
import subprocess
import sys
import tempfile
import threading
import time

SERVER, CLIENT = "10.79.0.1", "10.79.0.2"
FLOOD_ADDRESSES = [f"10.80.{1 + i // 250}.{1 + i % 250}" for i in range(200)]
DELAY_MS = 150
SHIM = r"""
#define _GNU_SOURCE
#include <dlfcn.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <time.h>
static void hold(void) {
  static long ms = -1;
  if (ms < 0) { const char* e = getenv("VX_DELAY_MS"); ms = e ? atol(e) : 0; }
  struct timespec t = {ms / 1000, (ms % 1000) * 1000000L};
  nanosleep(&t, 0);
}
#define REAL(name) static __typeof__(name)* real; if (!real) real = (__typeof__(name)*)dlsym(RTLD_NEXT, #name)
ssize_t sendto(int fd, const void* b, size_t n, int f, const struct sockaddr* a, socklen_t l) {
  REAL(sendto); hold(); return real(fd, b, n, f, a, l);
}
ssize_t send(int fd, const void* b, size_t n, int f) { REAL(send); hold(); return real(fd, b, n, f); }
ssize_t recvfrom(int fd, void* b, size_t n, int f, struct sockaddr* a, socklen_t* l) {
  REAL(recvfrom); ssize_t r = real(fd, b, n, f, a, l); if (r >= 0) hold(); return r;
}
ssize_t recv(int fd, void* b, size_t n, int f) {
  REAL(recv); ssize_t r = real(fd, b, n, f); if (r >= 0) hold(); return r;
}
"""


def sh(cmd, **kw):
    return subprocess.run(cmd, shell=True, check=True, **kw)


def netns(name, cmd, **kw):
    return sh(f"ip netns exec {name} sh -c '{cmd}'", **kw)


# --- The flood, run inside the LAN's namespace ------------------------------

def forged_main(port, rate):
    """Read requests at `rate` a second, each from a new address of
    10.212.0.0/16 that never answers, written as raw IPv4 until SIGTERM."""
    raw = socket.socket(socket.AF_INET, socket.SOCK_RAW, socket.IPPROTO_RAW)
    rrq = b"\0\1big.bin\0octet\0"
    stop = []
    signal.signal(signal.SIGTERM, lambda *_: stop.append(1))
    asked = 0
    began = time.monotonic()
    dst = socket.inet_aton(SERVER)
    while not stop:
        n = asked % 65000 + 256
        src = socket.inet_aton(f"10.212.{n >> 8}.{n & 255}")
        udp = struct.pack("!HHHH", 1024 + asked % 60000, port, 8 + len(rrq), 0) + rrq
        ip = struct.pack("!BBHHHBBH4s4s", 0x45, 0, 20 + len(udp), 0, 0, 64, socket.IPPROTO_UDP, 0, src, dst)
        try:
            raw.sendto(ip + udp, (SERVER, 0))
        except OSError:
            pass
        asked += 1
        delay = began + asked / rate - time.monotonic()
        if delay > 0:
            time.sleep(delay)
    print(json.dumps({"requests": asked, "acks": 0}), flush=True)


def flood_main(port, mode, rate):
    """Read requests at `rate` a second from 200 addresses until SIGTERM.
    ack1: each transfer's block 1 is acknowledged once, then silence; ack3:
    every third DATA a transfer sends is acknowledged, keeping it alive
    within the server's retransmits; silent: nothing is answered; few: 100
    addresses ask 40 times a second in all, and answer nothing."""
    if mode == "forged":
        return forged_main(port, rate)
    addresses = FLOOD_ADDRESSES
    if mode == "few":
        addresses, rate, mode = FLOOD_ADDRESSES[:100], 40, "silent"
    socks = []
    for a in addresses:
        for _ in range(2):
            s = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
            s.bind((a, 0))
            s.setblocking(False)
            socks.append(s)
    by_fd = {s.fileno(): s for s in socks}
    poll = select.poll()
    for s in socks:
        poll.register(s, select.POLLIN)
    seen = {}  # (socket, transfer port) -> DATA received
    asked_by, acked_by = {}, {}  # socket -> its newest request, the one it acknowledged
    stop = []
    signal.signal(signal.SIGTERM, lambda *_: stop.append(1))
    rrq = b"\0\1big.bin\0octet\0"
    asked = acks = 0
    began = time.monotonic()
    while not stop:
        due = began + asked / rate
        now = time.monotonic()
        if now >= due:
            s = socks[asked % len(socks)]
            try:
                s.sendto(rrq, (SERVER, port))
            except OSError:
                pass
            asked += 1
            asked_by[s.fileno()] = asked
            continue
        for fd, _ in poll.poll(max(0, (due - now) * 1000)):
            s = by_fd[fd]
            try:
                data, (_, tid) = s.recvfrom(1024)
            except OSError:
                continue
            if mode == "silent" or len(data) < 4 or data[1] != 3:
                continue
            block = struct.unpack("!H", data[2:4])[0]
            n = seen.get((fd, tid), 0)
            seen[(fd, tid)] = n + 1
            # Block 1 of its newest request, once: a server may send every
            # first block from one port.
            first = block == 1 and acked_by.get(fd) != asked_by.get(fd)
            if first:
                acked_by[fd] = asked_by.get(fd)
            if (mode == "ack1" and first) or (mode == "ack3" and n % 3 == 0):
                s.sendto(b"\0\4" + data[2:4], (SERVER, tid))
                acks += 1
        if len(seen) > 200000:
            seen.clear()
    print(json.dumps({"requests": asked, "acks": acks}), flush=True)


# --- One cell ---------------------------------------------------------------

class Cell:
    def __init__(self, build, work, tag, server, loss, nofile, flood, when, gets, puts, size):
        self.build, self.tag = build, tag
        self.server, self.loss, self.nofile = server, loss, nofile
        self.flood, self.when, self.gets, self.puts, self.size = flood, when, gets, puts, size
        self.dir = tempfile.mkdtemp(prefix=f"vx-tftp-lossy-{tag}-", dir=work)
        self.s, self.c = f"vxl-s{tag}-{os.getpid()}", f"vxl-c{tag}-{os.getpid()}"
        self.procs = []

    def label(self):
        size = f"{self.size >> 10} KiB"
        if self.server == "in.tftpd":
            return f"in.tftpd | {size} | {self.loss} % | - | none | -"
        return f"ours | {size} | {self.loss} % | {self.nofile} | {self.flood} | {self.when}"

    def setup(self):
        sh(f"ip netns add {self.s} && ip netns add {self.c}")
        sh(f"ip -n {self.s} link add v0 type veth peer name v1 netns {self.c}")
        netns(self.s, f"ip link set lo up && ip addr add {SERVER}/16 dev v0 && ip link set v0 up")
        batch = f"addr add {CLIENT}/16 dev v1\n" + "".join(f"addr add {a}/32 dev v1\n" for a in FLOOD_ADDRESSES)
        subprocess.run(["ip", "-n", self.c, "-batch", "-"], input=batch.encode(), check=True)
        netns(self.c, "ip link set lo up && ip link set v1 up")
        # Answers to the flood go by the LAN's gateway, one neighbour for all;
        # to forged sources they leave by the LAN, where nobody has them.
        netns(self.s, f"ip route add 10.80.0.0/16 via {CLIENT} && ip route add 10.212.0.0/16 via {CLIENT}")
        n = self.loss
        # Dropped as they arrive, each way: a drop on the way out would be
        # an error the sender sees.
        for ns, match in ((self.s, f"ip saddr {CLIENT}"), (self.c, f"ip daddr {CLIENT}")):
            rules = (f"table ip vxloss {{\n chain i {{\n type filter hook input priority 0;\n"
                     f" {match} numgen random mod 100 < {n} drop\n }}\n}}\n")
            subprocess.run(["ip", "netns", "exec", ns, "nft", "-f", "-"], input=rules.encode(), check=True)
        self.served = os.path.join(self.dir, "served")
        os.makedirs(self.served)
        os.chmod(self.dir, 0o755)
        os.chmod(self.served, 0o777)
        rnd = random.Random(self.tag)
        for i in range(self.gets):
            with open(os.path.join(self.served, f"g{i}.bin"), "wb") as f:
                f.write(rnd.randbytes(self.size))
        for i in range(self.puts):
            with open(os.path.join(self.dir, f"p{i}.bin"), "wb") as f:
                f.write(rnd.randbytes(self.size))
        with open(os.path.join(self.served, "big.bin"), "wb") as f:
            f.write(rnd.randbytes(4 << 20))
        with open(os.path.join(self.served, "small.bin"), "wb") as f:
            f.write(rnd.randbytes(1000))

    def start_server(self):
        if self.server == "in.tftpd":
            self.port = 6900
            p = subprocess.Popen(["ip", "netns", "exec", self.s, "in.tftpd", "-L", "-c", "-p", "-u", "root",
                                  "-s", self.served, "-a", f"{SERVER}:{self.port}"],
                                 stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
            self.procs.append(p)
            time.sleep(0.5)
            return
        host = os.path.join(self.build, "bin", "vextorin-cmdhost")
        self.host = subprocess.Popen(["ip", "netns", "exec", self.s, "prlimit", f"--nofile={self.nofile}",
                                      host], stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                     stderr=subprocess.DEVNULL)
        self.procs.append(self.host)
        self.host.stdin.write((json.dumps({"id": 1, "cmd": "tftp_start", "args": {
            "dir": self.served, "port": 0, "writable": True}}) + "\n").encode())
        self.host.stdin.flush()
        for line in self.host.stdout:
            msg = json.loads(line)
            if msg.get("id") == 1:
                if "ok" not in msg:
                    raise RuntimeError(f"tftp_start: {msg}")
                self.port = msg["ok"]
                break
        # The events go on: read them, or the host would block on a full pipe.
        log = os.environ.get("VX_LOSSY_EVENTS")
        def drain():
            with open(f"{log}.{self.tag}", "wb") if log else open(os.devnull, "wb") as out:
                for line in self.host.stdout:
                    out.write(line)
                    out.flush()
        threading.Thread(target=drain, daemon=True).start()

    def start_flood(self):
        self.flooder = subprocess.Popen(["ip", "netns", "exec", self.c, sys.executable, __file__, "--flood",
                                         str(self.port), self.flood], stdout=subprocess.PIPE)
        self.procs.append(self.flooder)

    def transfer(self, op, i, shim):
        if op == "get":
            src, dest = f"g{i}.bin", os.path.join(self.dir, f"got{i}.bin")
            cmd, want, got = f"get {src} {dest}", os.path.join(self.served, src), dest
        else:
            src = os.path.join(self.dir, f"p{i}.bin")
            cmd, want, got = f"put {src} up{i}.bin", src, os.path.join(self.served, f"up{i}.bin")
        began = time.monotonic()
        # At 30 % loss each way a block takes about 3.4 s (half the round
        # trips fail and wait for the 3-s retransmit): 400 s for each 16 KiB.
        limit = str(400 * max(1, self.size >> 14))
        r = subprocess.run(["ip", "netns", "exec", self.c, "timeout", limit, "env", f"LD_PRELOAD={shim}",
                            f"VX_DELAY_MS={DELAY_MS}", "tftp", "-m", "binary", SERVER, str(self.port), "-c"]
                           + cmd.split(), capture_output=True, text=True)
        took = time.monotonic() - began
        whole = os.path.exists(got) and subprocess.run(["cmp", "-s", want, got]).returncode == 0
        return whole, took, (r.stdout + r.stderr).strip()

    def run(self, shim):
        try:
            self.setup()
            self.start_server()
            if self.flood != "none" and self.when == "before":
                self.start_flood()
                time.sleep(5)
            with concurrent.futures.ThreadPoolExecutor(self.gets + self.puts) as pool:
                jobs = [pool.submit(self.transfer, "get", i, shim) for i in range(self.gets)]
                jobs += [pool.submit(self.transfer, "put", i, shim) for i in range(self.puts)]
                if self.flood != "none" and self.when == "after":
                    time.sleep(3)
                    self.start_flood()
                results = [j.result() for j in jobs]
            flood = {}
            if self.flood != "none":
                self.flooder.send_signal(signal.SIGTERM)
                out, _ = self.flooder.communicate(timeout=30)
                flood = json.loads(out or "{}")
            return results, flood
        finally:
            self.close()

    def state(self):
        """The command host's resident memory (MiB), descriptors and threads."""
        if self.server == "in.tftpd":
            return "-"
        pid = self.host.pid
        fields = {}
        with open(f"/proc/{pid}/status") as f:
            for line in f:
                k, _, v = line.partition(":")
                fields[k] = v.split()
        fds = len(os.listdir(f"/proc/{pid}/fd"))
        return f"{int(fields['VmRSS'][0]) / 1024:.0f} MiB, {fds} fds, {fields['Threads'][0]} threads"

    def tries(self, shim, n, every):
        """A real client asking for a 1,000-byte file every `every` seconds,
        each try given 10 s: how many got it whole, and the slowest."""
        served, slowest = 0, 0.0
        dest = os.path.join(self.dir, "small.got")
        for _ in range(n):
            began = time.monotonic()
            if os.path.exists(dest):
                os.remove(dest)
            pre = ["env", f"LD_PRELOAD={shim}", f"VX_DELAY_MS={DELAY_MS}"] if shim else []
            r = subprocess.run(["ip", "netns", "exec", self.c, "timeout", "10"] + pre +
                               ["tftp", "-m", "binary", SERVER, str(self.port), "-c", "get", "small.bin", dest],
                               capture_output=True, text=True)
            took = time.monotonic() - began
            ok = r.returncode == 0 and subprocess.run(
                ["cmp", "-s", os.path.join(self.served, "small.bin"), dest]).returncode == 0
            served += ok
            slowest = max(slowest, took)
            time.sleep(max(0.0, every - took))
        return served, slowest

    def run_served(self, shim, n, every, soak):
        try:
            self.setup()
            self.start_server()
            if self.flood != "none":
                self.start_flood()
                time.sleep(5)
            served, slowest = self.tries(shim, n, every)
            if soak > 0:
                time.sleep(soak)
            state = self.state()
            flood = {}
            if self.flood != "none":
                self.flooder.send_signal(signal.SIGTERM)
                out, _ = self.flooder.communicate(timeout=30)
                flood = json.loads(out or "{}")
            return served, slowest, state, flood
        finally:
            self.close()

    def close(self):
        for p in self.procs:
            if p.poll() is None:
                p.kill()
                p.wait()
        for n in (self.s, self.c):
            subprocess.run(["ip", "netns", "del", n], stderr=subprocess.DEVNULL)
        subprocess.run(["rm", "-rf", self.dir])


def served_table(a, work, shim):
    rows = []
    for delay in (0, DELAY_MS):
        for flood in ("none", "forged", "ack1", "few", "ack3", "silent"):
            rows.append(("ours", delay, 1024, flood))
            rows.append(("in.tftpd", delay, 1024, flood))
    print(f"tftp-hpa (defaults) asks for a 1,000-byte file every 3 s, 10 tries of at most 10 s each, "
          f"no loss; floods from 5 s before; state after the tries{f' and {a.soak} s more' if a.soak else ''}",
          flush=True)
    print("server | delay each way | descriptors | flood | served | slowest s | state | flood requests / acks",
          flush=True)
    with concurrent.futures.ThreadPoolExecutor(a.jobs) as pool:
        futures = {}
        for k, (server, delay, nofile, flood) in enumerate(rows):
            c = Cell(a.build, work, f"s{k}", server, 0, nofile, flood, "before", 0, 0, 0)
            futures[pool.submit(c.run_served, shim if delay else None, 10, 3, a.soak)] = (c, delay)
        for fut in concurrent.futures.as_completed(futures):
            c, delay = futures[fut]
            served, slowest, state, flood = fut.result()
            fl = f"{flood['requests']} / {flood['acks']}" if flood else "-"
            print(f"{c.server} | {delay} ms | {c.nofile} | {c.flood} | {served}/10 | {slowest:.1f} | {state} | {fl}",
                  flush=True)
    subprocess.run(["rm", "-rf", work])
    return 0


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--flood", nargs=2)
    ap.add_argument("--lean", action="store_true")
    ap.add_argument("--full", action="store_true")
    ap.add_argument("--jobs", type=int, default=4)
    ap.add_argument("--row", action="append",
                    help="server,loss,descriptors,flood,when[,KiB] (repeatable; 16 KiB unless given)")
    ap.add_argument("--sizes", default="16,64", help="--full: the size of every transfer, KiB, comma-separated")
    ap.add_argument("--served", action="store_true",
                    help="a client asking every 3 s under each flood: served within 10 s, and state")
    ap.add_argument("--soak", type=int, default=0, help="--served: seconds more of flood before the state")
    ap.add_argument("build", nargs="?")
    a = ap.parse_args()
    if a.flood:
        return flood_main(int(a.flood[0]), a.flood[1], 2500)
    if os.geteuid() != 0:
        print("needs root for network namespaces: skipped")
        return 77
    work = tempfile.mkdtemp(prefix="vx-tftp-lossy-")
    os.chmod(work, 0o755)
    shim = os.path.join(work, "delay.so")
    with open(os.path.join(work, "delay.c"), "w") as f:
        f.write(SHIM)
    sh(f"cc -shared -fPIC -O2 -o {shim} {work}/delay.c -ldl")
    cells = []
    if a.served:
        return served_table(a, work, shim)
    if a.lean:
        # 10 % loss, 150 ms each way, a quarter of a desktop's descriptors.
        n = 1
        plan = [("ours", 10, 256, "none", "-", 8), ("ours", 10, 256, "ack1", "before", 8),
                ("ours", 10, 256, "ack3", "before", 8), ("ours", 10, 256, "silent", "after", 8)]
    else:
        n = 2
        plan = []
        for size in (int(x) for x in a.sizes.split(",")):
            for loss in (10, 30):
                plan.append(("in.tftpd", loss, 1024, "none", "-", size))
                for nofile in (1024, 256):
                    plan.append(("ours", loss, nofile, "none", "-", size))
                    for flood in ("ack1", "ack3", "silent"):
                        for when in ("before", "after"):
                            plan.append(("ours", loss, nofile, flood, when, size))
                    for flood in ("forged", "few"):
                        plan.append(("ours", loss, nofile, flood, "before", size))
    if a.row:
        plan = [(r[0], int(r[1]), int(r[2]), r[3], r[4], int(r[5]) if len(r) > 5 else 16)
                for r in (x.split(",") for x in a.row)]
    for k, (server, loss, nofile, flood, when, size) in enumerate(plan):
        cells.append(Cell(a.build, work, str(k), server, loss, nofile, flood, when, n, n, size << 10))
    print(f"tftp-hpa (defaults: retransmit 5 s, give up at 25 s), {n} gets and {n} puts at once per row, "
          f"{DELAY_MS} ms delay each way", flush=True)
    print("server | size | loss each way | descriptors | flood | flood starts | gets whole | puts whole | "
          "slowest s | flood requests / acks", flush=True)
    failed = 0
    with concurrent.futures.ThreadPoolExecutor(a.jobs) as pool:
        futures = {pool.submit(c.run, shim): c for c in cells}
        for fut in concurrent.futures.as_completed(futures):
            c = futures[fut]
            results, flood = fut.result()
            gets, puts = results[:c.gets], results[c.gets:]
            whole = sum(r[0] for r in results)
            failed += len(results) - whole
            fl = f"{flood['requests']} / {flood['acks']}" if flood else "-"
            print(f"{c.label()} | {sum(r[0] for r in gets)}/{len(gets)} | {sum(r[0] for r in puts)}/{len(puts)}"
                  f" | {max(r[1] for r in results):.0f} | {fl}", flush=True)
            for r in results:
                if not r[0]:
                    print(f"    not whole after {r[1]:.0f} s: {r[2][:200]}", flush=True)
    subprocess.run(["rm", "-rf", work])
    print(f"{failed} transfers not whole" if failed else "every transfer whole", flush=True)
    return 1 if failed and a.lean else 0


if __name__ == "__main__":
    sys.exit(main())
