"""Drives vextorin-cmdhost over its JSON lines (optionally inside a netns)."""
import json
import subprocess


class CmdHost:
    def __init__(self, binary, netns=None, stdout=None, prefix=()):
        argv = list(prefix) + ([binary] if not netns else ["ip", "netns", "exec", netns, binary])
        self.proc = subprocess.Popen(argv, stdin=subprocess.PIPE, stdout=stdout or subprocess.PIPE,
                                     stderr=subprocess.DEVNULL)
        self.next_id = 1
        self.reader = self.proc.stdout

    def call(self, cmd, args=None):
        """One call; waits for its answer, skipping events. Returns (ok, value)."""
        cid = self.next_id
        self.next_id += 1
        self.send(cid, cmd, args)
        for line in self.reader:
            msg = json.loads(line)
            if msg.get("id") == cid:
                return ("ok" in msg), msg.get("ok", msg.get("err"))
        raise RuntimeError(f"command host ended before answering {cmd}")

    def send(self, cid, cmd, args=None):
        self.proc.stdin.write((json.dumps({"id": cid, "cmd": cmd, "args": args or {}}) + "\n").encode())
        self.proc.stdin.flush()

    def close(self):
        try:
            self.proc.stdin.close()
        except OSError:
            pass
        try:
            self.proc.wait(timeout=20)
        except subprocess.TimeoutExpired:
            self.proc.kill()
            self.proc.wait()
