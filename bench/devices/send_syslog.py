#!/usr/bin/env python3
"""Sends COUNT syslog datagrams to 127.0.0.1:PORT at RATE per second."""
import socket
import sys
import time

port, count, rate = int(sys.argv[1]), int(sys.argv[2]), float(sys.argv[3])
s = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
start = time.perf_counter()
batch = max(1, int(rate / 1000))
for i in range(count):
    s.sendto(b"<134>Oct 11 22:14:15 bench app: message %d of the run" % i, ("127.0.0.1", port))
    if i % batch == 0:
        ahead = i / rate - (time.perf_counter() - start)
        if ahead > 0:
            time.sleep(ahead)
elapsed = time.perf_counter() - start
print(f"{count / elapsed:.0f}")
