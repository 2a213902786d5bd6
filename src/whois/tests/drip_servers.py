#!/usr/bin/python3
# Servers that answer too slowly to be useful: WHOIS on :43 drips its reply
# two bytes a second, the RDAP port :443 drips the start of a TLS record.
# drip_servers.py READY_FILE
import socket, sys, threading, time


def drip(conn, first):
    try:
        if first:
            conn.recv(1024)
        while True:
            conn.sendall(b"\x16\x03" if not first else b"% ")
            time.sleep(1)
    except OSError:
        pass
    finally:
        conn.close()


def serve(port, first):
    s = socket.socket()
    s.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
    s.bind(("127.0.0.1", port))
    s.listen(16)
    while True:
        c, _ = s.accept()
        threading.Thread(target=drip, args=(c, first), daemon=True).start()


for port, first in ((43, True), (443, False)):
    threading.Thread(target=serve, args=(port, first), daemon=True).start()
time.sleep(0.2)
open(sys.argv[1], "w").close()
while True:
    time.sleep(3600)
