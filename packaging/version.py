#!/usr/bin/env python3
"""The version of this build, from VERSION and the git history.

A release is the commit that sets VERSION to its value (or the tag
"vX.Y.Z"); it builds as that version. Any later commit builds as a snapshot
of it, "X.Y.Z+gitYYYYMMDD.N.HASH" (the commit's date, the number of commits
since the release and the commit's short hash), which dpkg and the updater
both sort after X.Y.Z and before the next release, and each newer commit of
the line after the one before. Without git history (a source tarball) the
version is VERSION's; a checkout that git cannot read stops the build. In a
shallow clone whose history is cut short before the release, the count since
it cannot be known: such a build is "X.Y.Z+gitYYYYMMDD.0.HASH", 0 standing
for "unknown" (a real snapshot is at least one commit after its release),
which sorts before every counted build of that day. The start and package
commands refuse a shallow clone.

The package built on a system other than Debian 12 adds that system to its
version ("+deb13"): see package_suffix.

  version.py --source DIR [--package [--os-release FILE]]   prints the version
"""
import argparse
import os
import re
import shlex
import subprocess
import sys
import time
from pathlib import Path

RELEASE_RE = re.compile(r"^\d+\.\d+\.\d+$")


def git(source, *args):
    # The checkout is named safe for this call alone: root building a user's
    # clone reads the same history as that user, instead of being refused.
    safe = f"safe.directory={os.path.realpath(source)}"
    return subprocess.run(
        ["git", "-c", safe, "-C", str(source), *args], check=True, capture_output=True, text=True
    ).stdout.strip()


def unreadable(source, error):
    """Stops the build when `source` is a git checkout that git cannot read:
    it would otherwise build as the release without a word."""
    if not (Path(source) / ".git").exists():
        return
    if isinstance(error, OSError):
        why = "git is not installed (apt-get install git)"
    else:
        why = "git says: " + ((error.stderr or "").strip() or f"exit {error.returncode}")
    sys.exit(f"version.py: {os.path.realpath(source)} is a git checkout whose history cannot be read, so this "
             f"build cannot tell its version; {why}")


def release_of(source):
    release = (Path(source) / "VERSION").read_text(encoding="utf-8").strip()
    if not RELEASE_RE.match(release):
        sys.exit(f"version.py: VERSION is not major.minor.patch: {release!r}")
    return release


def release_commit(source, release):
    """The commit that made `release`: its tag, else the oldest commit of the
    newest run on the first-parent line in which VERSION holds it."""
    try:
        return git(source, "rev-list", "-n", "1", f"refs/tags/v{release}")
    except subprocess.CalledProcessError:
        pass
    made = None
    for commit in git(source, "log", "--first-parent", "--format=%H", "--", "VERSION").split():
        try:
            value = git(source, "show", f"{commit}:VERSION").strip()
        except subprocess.CalledProcessError:
            value = None  # the commit removed the file
        if value == release:
            made = commit
        elif made is not None:
            break
    return made


def cut_commits(source):
    """The commits where a shallow clone's history is cut off, or None for
    a whole history."""
    if git(source, "rev-parse", "--is-shallow-repository") != "true":
        return None
    path = Path(git(source, "rev-parse", "--path-format=absolute", "--git-path", "shallow"))
    try:
        return set(path.read_text(encoding="utf-8").split())
    except OSError:
        return set()


def tagged(source, release):
    try:
        return git(source, "rev-list", "-n", "1", f"refs/tags/v{release}")
    except subprocess.CalledProcessError:
        return None


def snapshot(source, release):
    """(version, commits since the release or None when a shallow clone
    cannot tell, short hash), or None for the release itself or a tree
    without git history."""
    try:
        head = git(source, "rev-parse", "HEAD")
        cut = cut_commits(source)
        made = release_commit(source, release)
    except (OSError, subprocess.CalledProcessError) as e:
        unreadable(source, e)
        return None
    when = int(git(source, "log", "-1", "--format=%ct", "HEAD"))
    day = time.strftime("%Y%m%d", time.gmtime(when))
    short = head[:7]
    # A cut-off history shows its oldest commit as the one that made VERSION:
    # only a tag, or a release commit above the cut, is the release itself.
    if cut is not None and made != tagged(source, release) and (made is None or made in cut):
        return f"{release}+git{day}.0.{short}", None, short
    if made is None or made == head:
        return None
    count = int(git(source, "rev-list", "--count", f"{made}..HEAD"))
    return f"{release}+git{day}.{count}.{short}", count, short


def build_version(source):
    release = release_of(source)
    snap = snapshot(source, release)
    return snap[0] if snap else release


def os_release(path=None):
    """KEY=value pairs of os-release (quotes as in the shell); empty when
    there is none."""
    for candidate in [path] if path else ["/etc/os-release", "/usr/lib/os-release"]:
        try:
            text = Path(candidate).read_text(encoding="utf-8")
        except OSError:
            continue
        pairs = {}
        for line in text.splitlines():
            key, eq, value = line.partition("=")
            if eq and not key.startswith("#"):
                words = shlex.split(value, comments=True) if value.strip() else []
                pairs[key.strip()] = words[0] if words else ""
        return pairs
    return {}


def package_suffix(os):
    """What the package's version adds for the system it is built on. Built
    on Debian 12 it is one package for 12 and 13 (13 keeps 12's libraries
    installable): nothing. Elsewhere its Depends name that system's libraries,
    so the version says which: "+deb13" on Debian 13 (after the same commit's
    build on 12, before the next commit's), "+<id><version>" on another
    system."""
    ident = re.sub(r"[^a-z0-9.]", "", os.get("ID", "").lower())
    number = re.sub(r"[^a-z0-9.]", "", (os.get("VERSION_ID") or os.get("VERSION_CODENAME", "")).lower())
    if ident == "debian" and number == "12":
        return ""
    if ident == "debian":
        return f"+deb{number}"
    return f"+{ident or 'unknown'}{number}"


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--source", required=True)
    ap.add_argument("--package", action="store_true", help="the package's version, for this system")
    ap.add_argument("--os-release", help="the system's os-release (default: this system's)")
    a = ap.parse_args()
    version = build_version(a.source)
    print(version + package_suffix(os_release(a.os_release)) if a.package else version)


if __name__ == "__main__":
    main()
