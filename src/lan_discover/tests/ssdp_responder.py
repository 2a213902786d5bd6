#!/usr/bin/env python3
# Answers every M-SEARCH with one full answer, one USN-only answer, a reply
# that must be ignored, and a burst of distinct devices (a busy LAN).
import socket, struct, sys

burst = int(sys.argv[1])
s = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
s.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
s.bind(("0.0.0.0", 1900))
s.setsockopt(socket.IPPROTO_IP, socket.IP_ADD_MEMBERSHIP, struct.pack("4s4s", socket.inet_aton("239.255.255.250"), socket.inet_aton("0.0.0.0")))
print("ready", flush=True)
while True:
    data, peer = s.recvfrom(4096)
    if not data.startswith(b"M-SEARCH * HTTP/1.1\r\n"):
        continue
    full = (b"HTTP/1.1 200 OK\r\nCACHE-CONTROL: max-age=1800\r\nserver: VxBox/1.0 UPnP/1.0\r\n"
            b"ST: upnp:rootdevice\r\nUSN: uuid:box::upnp:rootdevice\r\nlocation: http://10.55.0.2:8200/desc.xml\r\n\r\n")
    s.sendto(full, peer)
    s.sendto(full, peer)
    s.sendto(b"HTTP/1.1 200 OK\r\nUSN: uuid:only\r\n\r\n", peer)
    s.sendto(b"HTTP/1.0 200 OK\r\nSERVER: old\r\n\r\n", peer)
    for i in range(burst):
        s.sendto(b"HTTP/1.1 200 OK\r\nUSN: uuid:dev-%03d\r\n\r\n" % i, peer)
