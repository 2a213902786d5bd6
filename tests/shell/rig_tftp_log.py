"""The TFTP server in the real window, started as a person starts it: the
folder and port typed, uploads allowed, Start clicked. Each transfer that
tftp-hpa ends, downloads and uploads, shows as done in the log; how long
after the client's end it showed is printed (a figure, not a check: a loaded
machine may take longer, the behaviour is the same)."""

import os
import shutil
import subprocess
import tempfile
import time

import rig

DIR = "document.querySelector('main input[placeholder=\"/home/me/tftproot\"]')"
PORT = "document.querySelector('main input[placeholder=\"6900\"]')"
# The page notes when each row of the log first shows its transfer done.
WATCH = ("window.__doneAt = {}; const note = () => { for (const r of document.querySelectorAll('[data-row]')) "
         "if (r.querySelector('[aria-label=\"done\"]') && !(r.dataset.row in window.__doneAt)) "
         "window.__doneAt[r.dataset.row] = Date.now(); }; "
         "new MutationObserver(note).observe(document.body, { subtree: true, childList: true, attributes: true }); "
         "return true;")


def scenario(w):
    root = tempfile.mkdtemp(prefix="vx-rig-tftp-")
    try:
        served = os.path.join(root, "served")
        os.makedirs(served)
        with open(os.path.join(served, "fw.bin"), "wb") as f:
            f.write(os.urandom(70000))
        with open(os.path.join(root, "up.bin"), "wb") as f:
            f.write(os.urandom(3000))

        w.click(w.el("button", "Advanced"))
        w.wait("return !!el('a', 'Devices*') || !!el('button', 'Devices*');", "the advanced pages", 10)
        w.goto("/devices")
        w.click(w.el("[role=tab]", "TFTP Server"))
        w.click(DIR)
        w.type(served, delay=30)
        w.wait(f"return {DIR}.value === {served!r};", "the typed folder", 30)
        w.click(PORT)
        w.key("ctrl+a")
        w.type("6969", delay=30)
        w.wait(f"return {PORT}.value === '6969';", "the typed port", 30)
        w.click(w.el("button", "Read-only"))
        w.click(w.el("button", "Start server"))
        w.check(w.wait("return document.querySelector('main').textContent.includes('Serving on UDP :6969 (read + write)');",
                       "the server running", 15), "the server starts, uploads allowed")
        w.page(WATCH)

        for n in range(1, 4):
            for op in ["get fw.bin got.bin", f"put up.bin up-{n}.bin"]:
                before = w.page("return Object.keys(window.__doneAt).length;")
                subprocess.run(["tftp", "127.0.0.1", "6969", "-m", "binary", "-c", *op.split()], cwd=root, check=True,
                               timeout=30)
                ended = time.time() * 1000
                w.wait(f"return Object.keys(window.__doneAt).length > {before};", f"{op}: the end in the log", 10)
                shown = max(w.page("return Object.values(window.__doneAt);"))
                print(f"ok: {op}: the transfer shows as done, {shown - ended:.0f} ms after the client ended", flush=True)
    finally:
        shutil.rmtree(root, ignore_errors=True)


rig.main(scenario, size=(1280, 832))
