#!/usr/bin/env python3
"""Compiles every C and C++ source of the tree on its own, syntax only
(test bodies left to the test builds).

Reads a build tree configured without batching and precompiled headers
(compile_commands.json) and runs each source's own command with
-fsyntax-only: a file that leans on an include another file of its batch or
the precompiled header brought in fails here. Prints the failures; exits 1
when there is one.
"""
import json
import os
import shlex
import subprocess
import sys
from concurrent.futures import ThreadPoolExecutor


def main():
    build, root, jobs = sys.argv[1], os.path.realpath(sys.argv[2]), int(sys.argv[3])
    with open(os.path.join(build, "compile_commands.json")) as f:
        entries = json.load(f)
    build_real = os.path.realpath(build)
    todo = []
    for e in entries:
        src = os.path.realpath(os.path.join(e["directory"], e["file"]))
        # Generated sources live in the build tree; the tree's own are checked.
        if not src.startswith(root + os.sep) or src.startswith(build_real + os.sep):
            continue
        # Test bodies are the heaviest to parse and are compiled by the test
        # builds; fuzz targets are kept, this being their clang compile.
        if f"{os.sep}tests{os.sep}" in src and not os.path.basename(src).startswith("fuzz_"):
            continue
        args = e["arguments"] if "arguments" in e else shlex.split(e["command"])
        # No launcher (ccache does not keep syntax passes) and no output.
        if args and os.path.basename(args[0]) == "ccache":
            args = args[1:]
        out, i = [], 0
        while i < len(args):
            if args[i] == "-o":
                i += 2
                continue
            if args[i] == "-c":
                i += 1
                continue
            out.append(args[i])
            i += 1
        todo.append((src, out + ["-fsyntax-only"], e["directory"]))
    seen, unique = set(), []
    for t in todo:
        key = (t[0], tuple(t[1]))
        if key not in seen:
            seen.add(key)
            unique.append(t)

    def run(t):
        src, cmd, cwd = t
        p = subprocess.run(cmd, cwd=cwd, capture_output=True, text=True)
        return src, p.returncode, p.stderr

    failed = 0
    with ThreadPoolExecutor(jobs) as pool:
        for src, rc, err in pool.map(run, unique):
            if rc != 0:
                failed += 1
                print(f"--- {os.path.relpath(src, root)}\n{err}", end="")
    print(f"compiled {len(unique)} sources alone, {failed} failed")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
