#!/usr/bin/env python3
"""Compiles every C and C++ source of the tree on its own, syntax only
(test bodies left to the test builds).

Reads a build tree configured without batching and precompiled headers
(compile_commands.json) and runs each source's own command with
-fsyntax-only: a file that leans on an include another file of its batch or
the precompiled header brought in fails here. Prints the failures; exits 1
when there is one.

With a cache folder, a source that passed before is not parsed again while
its command, the compiler and every file it read (as the compiler listed
them) are the same, byte for byte; paths in the tree and in the build tree
count relative to them, so another checkout of the same sources hits too.

With --built TREE, a source that TREE has compiled by itself with clang
(no batch, no precompiled header, warnings as errors) in its last complete
build is taken as checked: the test command's sanitizer build is such a
tree, so only what it leaves out is parsed here.

  compile_alone.py [--built TREE] BUILD ROOT JOBS [CACHE]
"""
import argparse
import hashlib
import json
import os
import shlex
import subprocess
import sys
import tempfile
from concurrent.futures import ThreadPoolExecutor


class Cache:
    """Passed syntax checks, one file per source and command."""

    def __init__(self, folder, root, build, compiler):
        self.folder, self.root, self.build = folder, root, build
        self.compiler = compiler
        self.hashes = {}
        os.makedirs(folder, exist_ok=True)

    def _name(self, path):
        for base, tag in ((self.build, "<build>"), (self.root, "<root>")):
            if path == base or path.startswith(base + os.sep):
                return tag + path[len(base):]
        return path

    def _hash(self, path):
        if path not in self.hashes:
            try:
                with open(path, "rb") as f:
                    self.hashes[path] = hashlib.sha256(f.read()).hexdigest()
            except OSError:
                self.hashes[path] = None
        return self.hashes[path]

    def key(self, cmd, cwd):
        words = [self.compiler, self._name(os.path.realpath(cwd))]
        for w in cmd:
            for base, tag in ((self.build, "<build>"), (self.root, "<root>")):
                w = w.replace(base, tag)
            words.append(w)
        return hashlib.sha256("\0".join(words).encode()).hexdigest()

    def _path(self, name):
        for tag, base in (("<build>", self.build), ("<root>", self.root)):
            if name.startswith(tag):
                return base + name[len(tag):]
        return name

    def passed(self, key):
        try:
            with open(os.path.join(self.folder, key + ".json"), encoding="utf-8") as f:
                deps = json.load(f)
        except (OSError, ValueError):
            return False
        return bool(deps) and all(self._hash(self._path(n)) == h for n, h in deps.items())

    def store(self, key, depfile, cwd):
        with open(depfile, encoding="utf-8") as f:
            text = f.read().replace("\\\n", " ")
        # "target: dep dep ...", spaces in names escaped with a backslash.
        words = text.split(":", 1)[1].replace("\\ ", "\0").split()
        deps = {}
        for w in words:
            path = os.path.realpath(os.path.join(cwd, w.replace("\0", " ")))
            h = self._hash(path)
            if h is None:
                return
            deps[self._name(path)] = h
        fd, tmp = tempfile.mkstemp(dir=self.folder)
        with os.fdopen(fd, "w", encoding="utf-8") as f:
            json.dump(deps, f)
        os.replace(tmp, os.path.join(self.folder, key + ".json"))


def built_alone(tree):
    """Sources TREE compiled one per compile with clang and -Werror, whose
    objects its build brought up to date (inputs of its default target)."""
    tree = os.path.realpath(tree)
    with open(os.path.join(tree, "compile_commands.json")) as f:
        entries = json.load(f)
    p = subprocess.run(["ninja", "-C", tree, "-t", "inputs", "all"], capture_output=True, text=True, check=True)
    made = {os.path.realpath(os.path.join(tree, line)) for line in p.stdout.splitlines() if line}
    done = set()
    for e in entries:
        args = e["arguments"] if "arguments" in e else shlex.split(e["command"])
        if args and os.path.basename(args[0]) == "ccache":
            args = args[1:]
        src = os.path.realpath(os.path.join(e["directory"], e["file"]))
        out = e.get("output") or next((b for a, b in zip(args, args[1:]) if a == "-o"), None)
        if not out:
            continue
        obj = os.path.realpath(os.path.join(e["directory"], out))
        if (
            args
            and "clang" in os.path.basename(args[0])
            and "-Werror" in args
            and not any("cmake_pch" in a for a in args)
            and f"{os.sep}Unity{os.sep}" not in src
            and obj in made
            and os.path.isfile(obj)
        ):
            done.add(src)
    return done


def main():
    ap = argparse.ArgumentParser(description="Compiles each source of the tree on its own, syntax only.")
    ap.add_argument("--built", help="a build tree whose sources were compiled alone")
    ap.add_argument("build")
    ap.add_argument("root")
    ap.add_argument("jobs", type=int)
    ap.add_argument("cache", nargs="?")
    a = ap.parse_args()
    build, root, jobs, cache_dir = a.build, os.path.realpath(a.root), a.jobs, a.cache
    proven = built_alone(a.built) if a.built else set()
    with open(os.path.join(build, "compile_commands.json")) as f:
        entries = json.load(f)
    build_real = os.path.realpath(build)
    todo, built = [], set()
    for e in entries:
        src = os.path.realpath(os.path.join(e["directory"], e["file"]))
        # Generated sources live in the build tree; the tree's own are checked.
        if not src.startswith(root + os.sep) or src.startswith(build_real + os.sep):
            continue
        # Test bodies are the heaviest to parse and are compiled by the test
        # builds; fuzz targets are kept, this being their clang compile.
        if f"{os.sep}tests{os.sep}" in src and not os.path.basename(src).startswith("fuzz_"):
            continue
        if src in proven:
            built.add(src)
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

    cache = None
    if cache_dir and unique:
        version = subprocess.run([unique[0][1][0], "--version"], capture_output=True, text=True).stdout
        cache = Cache(cache_dir, root, build_real, version)
    scratch = tempfile.mkdtemp(prefix="vx-alone-")

    def run(t):
        src, cmd, cwd = t
        key = cache.key(cmd, cwd) if cache else None
        if cache and cache.passed(key):
            return src, 0, "", True
        depfile = os.path.join(scratch, key + ".d") if cache else None
        extra = ["-MD", "-MF", depfile] if cache else []
        p = subprocess.run(cmd + extra, cwd=cwd, capture_output=True, text=True)
        if cache and p.returncode == 0:
            cache.store(key, depfile, cwd)
        return src, p.returncode, p.stderr, False

    failed = cached = 0
    try:
        with ThreadPoolExecutor(jobs) as pool:
            for src, rc, err, hit in pool.map(run, unique):
                cached += hit
                if rc != 0:
                    failed += 1
                    print(f"--- {os.path.relpath(src, root)}\n{err}", end="")
    finally:
        for f in os.listdir(scratch):
            os.remove(os.path.join(scratch, f))
        os.rmdir(scratch)
    tail = f", {len(built)} more compiled alone by {a.built}" if a.built else ""
    print(f"compiled {len(unique)} sources alone ({cached} unchanged since they last passed){tail}, {failed} failed")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
