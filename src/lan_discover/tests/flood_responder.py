#!/usr/bin/env python3
# Answers the first mDNS query and M-SEARCH it sees with a stream of distinct
# rows (40 PTR records per mDNS packet, one device per SSDP reply) for at
# most argv[1] seconds, then stops by itself.
import select, socket, struct, sys, time

limit = float(sys.argv[1])
mdns = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
mdns.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
mdns.bind(("0.0.0.0", 5353))
mdns.setsockopt(socket.IPPROTO_IP, socket.IP_ADD_MEMBERSHIP, socket.inet_aton("224.0.0.251") + socket.inet_aton("0.0.0.0"))
ssdp = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
ssdp.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
ssdp.bind(("0.0.0.0", 1900))
ssdp.setsockopt(socket.IPPROTO_IP, socket.IP_ADD_MEMBERSHIP, socket.inet_aton("239.255.255.250") + socket.inet_aton("0.0.0.0"))

owner = b"\x05_http\x04_tcp\x05local\x00"


def mdns_packet(n):
    body = b""
    for i in range(40):
        label = b"dev-%09d" % (n * 40 + i)
        rdata = bytes([len(label)]) + label + b"\xc0\x0c"
        # The first record spells the owner out at offset 12, the rest point to it.
        name = owner if i == 0 else b"\xc0\x0c"
        body += name + struct.pack("!HHIH", 12, 1, 120, len(rdata)) + rdata
    return struct.pack("!HHHHHH", 0, 0x8400, 0, 40, 0, 0) + body


mdns_peer = ssdp_peer = None
end = time.monotonic() + limit
n = 0
while time.monotonic() < end:
    ready, _, _ = select.select([mdns, ssdp], [], [], 0 if (mdns_peer or ssdp_peer) else 0.2)
    for s in ready:
        data, peer = s.recvfrom(4096)
        if s is mdns and data[4:6] == b"\x00\x01" and mdns_peer is None:
            mdns_peer = peer
        if s is ssdp and data.startswith(b"M-SEARCH") and ssdp_peer is None:
            ssdp_peer = peer
    try:
        if mdns_peer:
            mdns.sendto(mdns_packet(n), mdns_peer)
        if ssdp_peer:
            ssdp.sendto(b"HTTP/1.1 200 OK\r\nUSN: uuid:flood-%09d\r\n\r\n" % n, ssdp_peer)
    except OSError:
        pass
    n += 1
