"""What the UDP receiver benchmarks share: a free port, the receive buffer the
kernel gave a socket, and a count read until it stops moving."""
import re
import socket
import subprocess
import time


def free_port():
    s = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
    s.bind(("127.0.0.1", 0))
    port = s.getsockname()[1]
    s.close()
    return port


def rcvbuf_of(port):
    out = subprocess.run(["ss", "-uamn", f"sport = :{port}"], capture_output=True, text=True).stdout
    m = re.search(r"skmem:\(r\d+,rb(\d+)", out)
    return int(m.group(1)) if m else -1


def settle(counter, looks=80):
    """Reads `counter` every 0.25 s until two reads agree, at most `looks` times."""
    prev, now = -1, counter()
    for _ in range(looks):
        if now == prev:
            break
        time.sleep(0.25)
        prev, now = now, counter()
    return now
