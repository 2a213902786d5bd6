#!/usr/bin/env python3
# A name server on 127.0.0.2 that cuts every answer short over UDP (TC set,
# no records) and, over TCP, takes connections and never answers.
import select, socket, struct

udp = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
udp.bind(("127.0.0.2", 53))
tcp = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
tcp.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
tcp.bind(("127.0.0.2", 53))
tcp.listen(4096)
held = []
while True:
    ready, _, _ = select.select([udp, tcp], [], [])
    if tcp in ready:
        held.append(tcp.accept()[0])
    if udp in ready:
        q, peer = udp.recvfrom(4096)
        if len(q) < 12:
            continue
        at = 12
        while at < len(q) and q[at] != 0:
            at += 1 + q[at]
        head = q[:2] + struct.pack("!HHHHH", 0x8380, 1, 0, 0, 0)
        udp.sendto(head + q[12 : at + 5], peer)
