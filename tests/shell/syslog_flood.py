#!/usr/bin/env python3
"""Sends syslog messages over UDP at a steady rate until killed; each says
when it was sent ("sent <ms since the epoch>") and its number ("event <n>").
It sends only while something listens on the port: otherwise each datagram
would bring back an ICMP port unreachable, a flood of ICMP that a trace's raw
socket running meanwhile would have to read.
  syslog_flood.py <host> <port> <per second>"""
import socket
import sys
import time

host, port, rate = sys.argv[1], int(sys.argv[2]), int(sys.argv[3])
s = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)


def listened():
    """True when a UDP socket is bound to the port (IPv4 or IPv6)."""
    for table in ("/proc/net/udp", "/proc/net/udp6"):
        try:
            with open(table) as f:
                next(f)
                if any(int(line.split()[1].rsplit(":", 1)[1], 16) == port for line in f):
                    return True
        except OSError:
            pass
    return False


# n paces the sending; seq numbers the messages, never starting over.
start, n, seq = time.monotonic(), 0, 0
checked, listening = 0.0, False
while True:
    due = start + n / rate
    now = time.monotonic()
    if due > now:
        time.sleep(due - now)
    if now - checked >= 0.2:
        checked = now
        was, listening = listening, listened()
        if listening and not was:
            start, n = time.monotonic(), 0  # a steady rate from the moment someone listens
    if not listening:
        time.sleep(0.05)
        start, n = time.monotonic(), 0
        continue
    sev = seq % 8
    # The wall clock when sent (ms), for the page to tell how late the newest shows.
    msg = f"<{8 + sev}>Dec 16 20:00:00 switch-{seq % 7} ifmgr[42]: interface Gi0/{seq % 48} sent {int(time.time() * 1000)} event {seq}"
    try:
        s.sendto(msg.encode(), (host, port))
    except OSError:
        pass  # nobody listens yet
    n += 1
    seq += 1
