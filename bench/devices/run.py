#!/usr/bin/env python3
"""Side by side on loopback, in alternating rounds:
  - syslog: COUNT datagrams at each rate to our receiver (command host,
    events written to a file) and to rsyslog's UDP input (written to a
    file), both with an 8 MiB receive buffer (shown as the kernel reports
    it); the figure is the share received. A fresh receiver each round.
  - TFTP download of a 16 MiB file from our server and from in.tftpd, the
    same tftp-hpa client without options; seconds from client start to exit.
  - TFTP upload: measured by tftp_upload.sh beside this file.
Needs root (installs rsyslog and tftp-hpa when missing; no service started).
   python3 bench/devices/run.py [build-dir] [rounds] [count]"""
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
build = sys.argv[1] if len(sys.argv) > 1 else os.path.join(here, "..", "..", "build")
rounds = int(sys.argv[2]) if len(sys.argv) > 2 else 5
COUNT = int(sys.argv[3]) if len(sys.argv) > 3 else 300_000
RATES = [int(r) for r in os.environ.get("VX_RATES", "100000,150000,200000").split(",")]
RCVBUF = 8 << 20
host_bin = os.path.join(build, "bin", "vextorin-cmdhost")
ensure_packages({"rsyslogd": "rsyslog", "in.tftpd": "tftpd-hpa", "tftp": "tftp-hpa"})
work = tempfile.mkdtemp(prefix="vx-bench-devices.")


def ours_syslog(rate):
    def one():
        out_path = os.path.join(work, "host.out")
        with open(out_path, "wb") as out:
            h = CmdHost(host_bin, stdout=out)
            h.reader = None
            h.send(1, "syslog_start", {"port": 0})
            port = None
            for _ in range(200):
                with open(out_path, "rb") as f:
                    m = re.search(rb'"id":1,"ok":(\d+)', f.read())
                if m:
                    port = int(m.group(1))
                    break
                time.sleep(0.05)
            buffers["vextorin"] = rcvbuf_of(port)
            subprocess.run([sender, str(port), str(COUNT), str(rate)], check=True, stdout=subprocess.DEVNULL)

            def count():
                with open(out_path, "rb") as f:
                    return f.read().count(b'"event":"syslog://message"')
            got = settle(count)
            h.close()
        os.remove(out_path)
        return 100.0 * got / COUNT
    return one


def rsyslog(rate):
    def one():
        port = free_port()
        out_path = os.path.join(work, "rsyslog.out")
        conf = os.path.join(work, "rsyslog.conf")
        with open(conf, "w") as f:
            f.write(f'global(workDirectory="{work}")\nmodule(load="imudp")\n'
                    f'input(type="imudp" address="127.0.0.1" port="{port}" rcvbufSize="{RCVBUF}")\n'
                    f'*.* action(type="omfile" file="{out_path}" template="RSYSLOG_FileFormat")\n')
        p = subprocess.Popen(["rsyslogd", "-n", "-f", conf, "-i", os.path.join(work, "rsyslog.pid")],
                             stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        for _ in range(100):
            if rcvbuf_of(port) > 0:
                break
            time.sleep(0.05)
        buffers["rsyslog"] = rcvbuf_of(port)
        subprocess.run([sender, str(port), str(COUNT), str(rate)], check=True, stdout=subprocess.DEVNULL)

        def count():
            if not os.path.exists(out_path):
                return 0
            with open(out_path, "rb") as f:
                return f.read().count(b"bench app: message")
        got = settle(count)
        p.terminate()
        p.wait()
        os.remove(out_path) if os.path.exists(out_path) else None
        return 100.0 * got / COUNT
    return one


try:
    for rate in RATES:
        got = alternate([("vextorin syslog", ours_syslog(rate)), ("rsyslog imudp", rsyslog(rate))], rounds)
        table(f"Syslog over UDP: {COUNT} messages at {rate}/s, receive buffer as the kernel reports it: "
              f"vextorin {buffers.get('vextorin')} B, rsyslog {buffers.get('rsyslog')} B",
              got, "% received", ratio=("vextorin syslog", "rsyslog imudp"), higher_is_better=True)

    # ---- TFTP download ----
    tdir = os.path.join(work, "tftp")
    os.makedirs(tdir)
    with open(os.path.join(tdir, "image.bin"), "wb") as f:
        f.write(os.urandom(16 << 20))
    h = CmdHost(host_bin)
    ok, our_port = h.call("tftp_start", {"dir": tdir, "port": 0, "writable": False})
    if not ok:
        raise SystemExit(f"tftp_start failed: {our_port}")
    peer_port = free_port()
    peer = subprocess.Popen(["in.tftpd", "-L", "-s", tdir, "-a", f"127.0.0.1:{peer_port}"])
    time.sleep(0.3)

    def fetch(port):
        def one():
            dest = os.path.join(work, "got.bin")
            t0 = time.perf_counter()
            subprocess.run(["tftp", "127.0.0.1", str(port), "-m", "binary", "-c", "get", "image.bin", dest],
                           check=True, cwd=work, stdout=subprocess.DEVNULL)
            took = time.perf_counter() - t0
            if os.path.getsize(dest) != 16 << 20:
                raise SystemExit(f"download from port {port} incomplete")
            os.remove(dest)
            return took
        return one
    got = alternate([("vextorin tftp", fetch(our_port)), ("in.tftpd", fetch(peer_port))], rounds)
    table("TFTP download, 16 MiB (tftp-hpa client, no options)", got, "seconds", ratio=("vextorin tftp", "in.tftpd"))
    peer.terminate()
    peer.wait()
    h.close()
finally:
    shutil.rmtree(work, ignore_errors=True)
