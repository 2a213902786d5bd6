#!/usr/bin/env python3
"""Lists the targets of a Ninja build tree that compile with Asio.

The web host serves over Asio, the look-up area waits on the network
through it (the look-up loop in the runtime, the DNS exchanges), and so do
the LAN-facing servers (the TFTP server's listener and transfers); any other
target that compiles with it pulls Asio's definitions and threads into code
that has no use for them. Exits 1 when a target outside the given ones, the
look-up area and the servers does.
"""
import re
import sys

# The look-up loop (core's runtime library) and the DNS exchanges on it.
LOOKUP_AREA = {"vx_runtime", "vx_dns"}
# The servers whose listeners and transfers are asynchronous operations.
SERVER_AREA = {"vx_tftp"}


def main():
    build_ninja, allowed = sys.argv[1], set(sys.argv[2:])
    users, target = set(), None
    with open(build_ninja) as f:
        for line in f:
            # CMake 3.28 and later name the rule <target>_unscanned_<config>.
            m = re.match(r"build [^:]+: (?:C|CXX)_COMPILER__(\S+?)(?:_unscanned)?_[A-Za-z]*\s", line)
            if m:
                target = m.group(1)
            elif not line.startswith(" "):
                target = None
            elif target and line.lstrip().startswith("DEFINES =") and "-DASIO_STANDALONE" in line:
                users.add(target)
    if not users & allowed:
        print(f"none of {' '.join(sorted(allowed))} compiles with Asio: {build_ninja} not understood")
        return 1
    if not users & LOOKUP_AREA:
        print(f"none of {' '.join(sorted(LOOKUP_AREA))} compiles with Asio: the look-up loop is not on it")
        return 1
    stray = sorted(users - allowed - LOOKUP_AREA - SERVER_AREA)
    for t in stray:
        print(f"{t} compiles with Asio")
    return 1 if stray else 0


if __name__ == "__main__":
    sys.exit(main())
