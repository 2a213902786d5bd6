#!/usr/bin/env python3
# A name server that tries to slip wrong answers past the client before the
# right one, one way per address (see HANDLERS). Every A question gets
# 192.0.2.1 in the end; the forged answers carry 6.6.6.6.
import os, select, socket, struct, sys, threading, time

RIGHT, FORGED = "192.0.2.1", "6.6.6.6"


def question_end(q):
    at = 12
    while q[at] != 0:
        at += 1 + q[at]
    return at + 5


def answer(q, ip, qid=None, question=None):
    qid = struct.unpack("!H", q[:2])[0] if qid is None else qid
    question = q[12 : question_end(q)] if question is None else question
    head = struct.pack("!HHHHHH", qid, 0x8180, 1, 1, 0, 0)
    rr = struct.pack("!HHHIH", 0xC00C, 1, 1, 60, 4) + socket.inet_aton(ip)
    return head + question + rr


def wrong_id(s, q, peer):
    qid = struct.unpack("!H", q[:2])[0]
    s.sendto(answer(q, FORGED, qid=0 if qid else 1), peer)
    time.sleep(0.2)
    s.sendto(answer(q, RIGHT), peer)


def other_port(s, q, peer):
    o = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
    o.bind((s.getsockname()[0], 5353))
    o.sendto(answer(q, FORGED), peer)
    o.close()
    time.sleep(0.2)
    s.sendto(answer(q, RIGHT), peer)


def junk(s, q, peer, then_answer=True):
    # The right id for another question first, then plain noise.
    other = b"\x04evil\x04test\x00\x00\x01\x00\x01"
    s.sendto(answer(q, FORGED, question=other), peer)
    for i in range(3000):
        s.sendto(q[:2] + os.urandom(20 + i % 200), peer)
    if then_answer:
        time.sleep(0.3)
        s.sendto(answer(q, RIGHT), peer)


def junk_only(s, q, peer):
    junk(s, q, peer, then_answer=False)


HANDLERS = {"127.0.0.11": wrong_id, "127.0.0.12": other_port, "127.0.0.13": junk, "127.0.0.14": junk_only}

socks = []
for ip in HANDLERS:
    s = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
    s.bind((ip, 53))
    socks.append(s)
print("ready", flush=True)
while True:
    ready, _, _ = select.select(socks, [], [])
    for s in ready:
        q, peer = s.recvfrom(4096)
        handler = HANDLERS[s.getsockname()[0]]
        threading.Thread(target=handler, args=(s, q, peer), daemon=True).start()
