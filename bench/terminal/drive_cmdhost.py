"""Drives the command host: unlocks a fresh vault, opens an SSH pane, runs
`cat` on a big file and counts the bytes of "terminal://data" events until
the session closes. Prints: seconds bytes events."""
import base64
import json
import subprocess
import sys
import time

host, port, user, key_path, big = sys.argv[1:6]
proc = subprocess.Popen([host], stdin=subprocess.PIPE, stdout=subprocess.PIPE, bufsize=1 << 20)
next_id = 0


def send(cmd, args):
    global next_id
    next_id += 1
    proc.stdin.write((json.dumps({"id": next_id, "cmd": cmd, "args": args}) + "\n").encode())
    proc.stdin.flush()
    return next_id


def answer(want):
    for line in proc.stdout:
        msg = json.loads(line)
        if msg.get("id") == want:
            if "err" in msg:
                sys.exit(f"command failed: {msg['err']}")
            return msg.get("ok")


def wait_event(name):
    for line in proc.stdout:
        msg = json.loads(line)
        if msg.get("event") == name:
            return msg
        if msg.get("event") == "terminal://error":
            sys.exit(f"session failed: {msg['payload']}")


answer(send("vault_init", {"master": "benchmark master pw"}))
key = open(key_path).read()
conn = {"name": "bench", "protocol": "ssh", "host": "127.0.0.1", "port": int(port), "username": user, "authKind": "key"}
cid = answer(send("save_connection", {"connection": conn, "secret": key}))
answer(send("terminal_connect", {"paneId": "p", "connectionId": cid}))
wait_event("terminal://connected")
time.sleep(0.3)  # let the prompt arrive first
start = time.monotonic()
send("terminal_write", {"paneId": "p", "data": f"stty -echo; cat {big}; exit\n"})
total = events = 0
for line in proc.stdout:
    msg = json.loads(line)
    ev = msg.get("event")
    if ev == "terminal://data":
        total += len(base64.b64decode(msg["payload"]["data"]))
        events += 1
    elif ev == "terminal://closed":
        break
elapsed = time.monotonic() - start
proc.stdin.close()
proc.wait()
print(f"{elapsed:.3f} {total} {events}")
