#!/usr/bin/env python3
"""Writes the package's Debian changelog from the project's git history.

A release is a commit that changes VERSION (or a tag "vX.Y.Z"); its entry
lists the commits since the release before it, dated by its own commit.
The entry of the version being built lists every commit since the last
release up to HEAD, dated by HEAD, so one commit always gives one changelog.
Without git history (a source tarball) there is one entry, dated by
SOURCE_DATE_EPOCH or VERSION's modification time.

Prints the date of the newest entry as seconds since the epoch: the build's
SOURCE_DATE_EPOCH.

  changelog.py --source DIR --out FILE
"""
import argparse
import email.utils
import os
import re
import subprocess
import sys
import textwrap
from pathlib import Path

PACKAGE = "vextorin"
MAINTAINER = "Vextorin developers <dev@vextorin.app>"
VERSION_RE = re.compile(r"^\d+\.\d+\.\d+$")


def git(source, *args):
    return subprocess.run(
        ["git", "-C", str(source), *args], check=True, capture_output=True, text=True
    ).stdout


def releases(source):
    """(version, commit) per release, oldest first."""
    found = {}
    # First-parent history: the commits that set VERSION on the main line.
    for commit in git(source, "log", "--first-parent", "--reverse", "--format=%H", "--", "VERSION").split():
        try:
            version = git(source, "show", f"{commit}:VERSION").strip()
        except subprocess.CalledProcessError:
            continue  # the commit removed the file
        if VERSION_RE.match(version) and version not in found:
            found[version] = commit
    for tag in git(source, "tag", "--list", "v*").split():
        version = tag[1:]
        if VERSION_RE.match(version) and version not in found:
            found[version] = git(source, "rev-list", "-n", "1", tag).strip()
    key = lambda v: tuple(int(x) for x in v.split("."))
    return [(v, found[v]) for v in sorted(found, key=key)]


def entry(version, subjects, epoch):
    lines = [f"{PACKAGE} ({version}) unstable; urgency=medium", ""]
    for s in subjects or [f"Release {version}."]:
        lines += textwrap.wrap(s, width=78, initial_indent="  * ", subsequent_indent="    ",
                               break_long_words=False, break_on_hyphens=False)
    date = email.utils.formatdate(epoch).replace("-0000", "+0000")
    lines += ["", f" -- {MAINTAINER}  {date}"]
    return "\n".join(lines) + "\n"


def from_history(source, current):
    """The changelog's entries, newest first, and the newest one's date."""
    rel = releases(source)
    # The version being built takes the commits after the last release.
    if not rel or rel[-1][0] != current:
        rel.append((current, "HEAD"))
    else:
        rel[-1] = (current, "HEAD")
    entries, previous = [], None
    for version, commit in rel:
        span = f"{previous}..{commit}" if previous else commit
        subjects = [s for s in git(source, "log", "--no-merges", "--reverse", "--format=%s", span).splitlines() if s.strip()]
        epoch = int(git(source, "log", "-1", "--format=%ct", commit).strip())
        entries.append(entry(version, subjects, epoch))
        previous = commit
    newest = int(git(source, "log", "-1", "--format=%ct", "HEAD").strip())
    return list(reversed(entries)), newest


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--source", required=True)
    ap.add_argument("--out", required=True)
    a = ap.parse_args()
    source = Path(a.source)
    current = (source / "VERSION").read_text(encoding="utf-8").strip()
    if not VERSION_RE.match(current):
        sys.exit(f"changelog.py: VERSION is not major.minor.patch: {current!r}")
    try:
        entries, newest = from_history(source, current)
    except (OSError, subprocess.CalledProcessError):
        newest = int(os.environ.get("SOURCE_DATE_EPOCH") or (source / "VERSION").stat().st_mtime)
        entries = [entry(current, [], newest)]
    text = "\n".join(entries)
    out = Path(a.out)
    out.parent.mkdir(parents=True, exist_ok=True)
    if not out.exists() or out.read_text(encoding="utf-8") != text:
        out.write_text(text, encoding="utf-8")
    print(newest)


if __name__ == "__main__":
    main()
