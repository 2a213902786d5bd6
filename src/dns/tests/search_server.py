#!/usr/bin/env python3
# Name servers that write down every question they get, one line each:
# "<address> <name>". usage: search_server.py LOG ADDRESS=MODE...
# MODE "silent" takes questions and answers none; "answer" gives A
# 192.0.2.7 for a name whose first label starts with "yes", stays silent for
# one whose name has a label "quiet", and answers NXDOMAIN for any other.
import select, socket, struct, sys

log = open(sys.argv[1], "a", buffering=1)
socks = {}
for spec in sys.argv[2:]:
    address, mode = spec.split("=")
    s = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
    s.bind((address, 53))
    socks[s] = (address, mode)


def question(q):
    at, labels = 12, []
    while q[at] != 0:
        labels.append(q[at + 1 : at + 1 + q[at]].decode("ascii", "replace"))
        at += 1 + q[at]
    return labels, at + 5


while True:
    ready, _, _ = select.select(list(socks), [], [])
    for s in ready:
        q, peer = s.recvfrom(4096)
        address, mode = socks[s]
        labels, end = question(q)
        log.write(f"{address} {'.'.join(labels)}\n")
        if mode == "silent" or "quiet" in labels:
            continue
        qid = struct.unpack("!H", q[:2])[0]
        if labels and labels[0].startswith("yes"):
            head = struct.pack("!HHHHHH", qid, 0x8580, 1, 1, 0, 0)
            rr = struct.pack("!HHHIH", 0xC00C, 1, 1, 60, 4) + socket.inet_aton("192.0.2.7")
            s.sendto(head + q[12:end] + rr, peer)
        else:
            s.sendto(struct.pack("!HHHHHH", qid, 0x8583, 1, 0, 0, 0) + q[12:end], peer)
