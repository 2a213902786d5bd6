#!/usr/bin/env python3
"""Writes the package's Debian changelog.

One entry per release, with what the tree's packaging/release-notes says
about it for users, dated by the commit that made it (version.py names it). A build of a
later commit (a snapshot, version.py) gets its own newest entry that says
so, dated by that commit, so one commit always gives one changelog. Without
git history (a source tarball) there is one entry, dated by
SOURCE_DATE_EPOCH or VERSION's modification time. A package built for a
system other than Debian 12 (version.py's package_suffix) gets a newest entry
of its own, under the package's version, that names that system.

Prints the date of the newest entry as seconds since the epoch: the build's
SOURCE_DATE_EPOCH.

  changelog.py --source DIR --out FILE [--os-release FILE]
"""
import argparse
import email.utils
import os
import subprocess
import sys
import textwrap
from pathlib import Path

sys.dont_write_bytecode = True  # a build writes nothing into the source tree
sys.path.insert(0, str(Path(__file__).resolve().parent))
import version as versions  # noqa: E402

PACKAGE = "vextorin"
MAINTAINER = "Vextorin developers <dev@vextorin.app>"
NOTES_FILE = "packaging/release-notes"


def release_notes(source):
    """{version: [item, ...]} from the tree's release notes."""
    notes, current = {}, None
    path = Path(source) / NOTES_FILE
    for line in path.read_text(encoding="utf-8").splitlines():
        if not line.strip() or line.startswith("#"):
            continue
        if versions.RELEASE_RE.match(line.strip()):
            current = notes.setdefault(line.strip(), [])
        elif line.startswith("* ") and current is not None:
            current.append(line[2:].strip())
        elif line.startswith(" ") and current:
            current[-1] += " " + line.strip()
        else:
            sys.exit(f"changelog.py: {path}: cannot read {line!r}")
    return notes


def entry(version, items, epoch):
    lines = [f"{PACKAGE} ({version}) unstable; urgency=medium", ""]
    for item in items:
        lines += textwrap.wrap(item, width=78, initial_indent="  * ", subsequent_indent="    ",
                               break_long_words=False, break_on_hyphens=False)
    date = email.utils.formatdate(epoch).replace("-0000", "+0000")
    lines += ["", f" -- {MAINTAINER}  {date}"]
    return "\n".join(lines) + "\n"


def commit_time(source, commit):
    return int(versions.git(source, "log", "-1", "--format=%ct", commit))


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--source", required=True)
    ap.add_argument("--out", required=True)
    ap.add_argument("--os-release", help="the system's os-release (default: this system's)")
    a = ap.parse_args()
    source = Path(a.source)
    release = versions.release_of(source)
    notes = release_notes(source)
    if release not in notes:
        sys.exit(f"changelog.py: {NOTES_FILE} says nothing about {release}")
    key = lambda v: tuple(int(x) for x in v.split("."))
    older = sorted((v for v in notes if key(v) <= key(release)), key=key, reverse=True)
    entries = []
    try:
        snap = versions.snapshot(source, release)
        newest = commit_time(source, "HEAD")
        if snap:
            version, count, short = snap
            commits = ("an unknown number of commits (a shallow clone)" if count is None else
                       "1 commit" if count == 1 else f"{count} commits")
            entries.append(entry(version, [f"Development build of commit {short}, {commits} after release "
                                           f"{release}; not a release."], newest))
        for v in older:
            made = versions.release_commit(source, v)
            entries.append(entry(v, notes[v], commit_time(source, made) if made else newest))
    except (OSError, subprocess.CalledProcessError):
        newest = int(os.environ.get("SOURCE_DATE_EPOCH") or (source / "VERSION").stat().st_mtime)
        entries = [entry(v, notes[v], newest) for v in older]
    system = versions.os_release(a.os_release)
    suffix = versions.package_suffix(system)
    if suffix:
        built = versions.build_version(source) + suffix
        name = system.get("PRETTY_NAME") or suffix[1:]
        entries.insert(0, entry(built, [f"Built for {name}: this package depends on its libraries."], newest))
    text = "\n".join(entries)
    out = Path(a.out)
    out.parent.mkdir(parents=True, exist_ok=True)
    if not out.exists() or out.read_text(encoding="utf-8") != text:
        out.write_text(text, encoding="utf-8")
    print(newest)


if __name__ == "__main__":
    main()
