"""A throw-away network namespace with loopback up; removed on close."""
import os
import shutil
import subprocess


class NetNs:
    def __init__(self, tag):
        self.name = f"vxb-{tag}-{os.getpid()}"
        subprocess.run(["ip", "netns", "add", self.name], check=True)
        self.run("ip link set lo up")
        self.etc = f"/etc/netns/{self.name}"

    def run(self, cmd, **kw):
        return subprocess.run(["ip", "netns", "exec", self.name, "sh", "-c", cmd], check=True, **kw)

    def popen(self, argv, **kw):
        return subprocess.Popen(["ip", "netns", "exec", self.name] + argv, **kw)

    def write_etc(self, name, text):
        os.makedirs(self.etc, exist_ok=True)
        with open(f"{self.etc}/{name}", "w") as f:
            f.write(text)

    def close(self):
        subprocess.run(["ip", "netns", "del", self.name], check=False)
        shutil.rmtree(self.etc, ignore_errors=True)


def ensure_packages(pkgs_by_program):
    """Installs the Debian package of each missing program (no service started)."""
    need = [pkg for prog, pkg in pkgs_by_program.items() if not shutil.which(prog)]
    if not need:
        return
    with open("/usr/sbin/policy-rc.d", "w") as f:
        f.write("#!/bin/sh\nexit 101\n")
    os.chmod("/usr/sbin/policy-rc.d", 0o755)
    try:
        subprocess.run(["apt-get", "install", "-y", "-q", "--no-install-recommends"] + need, check=True,
                       env=dict(os.environ, DEBIAN_FRONTEND="noninteractive"), stdout=subprocess.DEVNULL)
    finally:
        os.remove("/usr/sbin/policy-rc.d")
