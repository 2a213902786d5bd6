#!/usr/bin/env python3
"""Sends syslog messages over UDP at a steady rate until killed; each says
when it was sent ("sent <ms since the epoch>") and its number ("event <n>").
  syslog_flood.py <host> <port> <per second>"""
import socket
import sys
import time

host, port, rate = sys.argv[1], int(sys.argv[2]), int(sys.argv[3])
s = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
start, n = time.monotonic(), 0
while True:
    due = start + n / rate
    now = time.monotonic()
    if due > now:
        time.sleep(due - now)
    sev = n % 8
    # The wall clock when sent (ms), for the page to tell how late the newest shows.
    msg = f"<{8 + sev}>Dec 16 20:00:00 switch-{n % 7} ifmgr[42]: interface Gi0/{n % 48} sent {int(time.time() * 1000)} event {n}"
    try:
        s.sendto(msg.encode(), (host, port))
    except OSError:
        pass  # nobody listens yet
    n += 1
