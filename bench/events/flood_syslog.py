#!/usr/bin/env python3
"""Sends syslog datagrams to 127.0.0.1:PORT at RATE per second for SECONDS; prints the count sent."""
import socket
import sys
import time

port, rate, seconds = int(sys.argv[1]), float(sys.argv[2]), float(sys.argv[3])
s = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
start = time.perf_counter()
sent = 0
while True:
    now = time.perf_counter() - start
    if now >= seconds:
        break
    due = int(now * rate) + 1
    while sent < due:
        s.sendto(b"<134>Oct 11 22:14:15 bench app: flood message %d of the run" % sent, ("127.0.0.1", port))
        sent += 1
    time.sleep(0.001)
print(sent)
