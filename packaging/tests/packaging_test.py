#!/usr/bin/env python3
"""The package's version, changelog and copyright file, from a small git
history and from the project's own tree."""
import json
import os
import shutil
import subprocess
import sys
import tempfile
import unittest
from pathlib import Path

PACKAGING = Path(__file__).resolve().parent.parent
TREE = PACKAGING.parent
# No configuration of the caller's (a safe.directory of its own) decides.
os.environ.update(GIT_CONFIG_GLOBAL="/dev/null", GIT_CONFIG_NOSYSTEM="1")
# The changelog as built on Debian 12, whatever system runs the tests.
BOOKWORM = ("--os-release", PACKAGING / "tests/bookworm-os-release")


def run(*args, cwd=None, check=True):
    return subprocess.run([*map(str, args)], cwd=cwd, check=check, capture_output=True, text=True)


def as_user(uid, where, script, *args):
    """Runs `script` with Python as the user `uid`, from a copy in `where` (a folder that user may enter):
    the checkout, and the caller's Python, may lie in a folder only its owner enters (root's home, a fresh
    mktemp -d)."""
    copy = Path(tempfile.mkdtemp(prefix="vx-as-user-", dir=where))
    copy.chmod(0o755)
    shutil.copy(script, copy)
    prefix = ["setpriv", "--reuid", str(uid), "--regid", str(uid), "--clear-groups"]
    python = next((p for p in (sys.executable, "/usr/bin/python3")
                   if run(*prefix, p, "-c", "", check=False).returncode == 0), None)
    if python is None:
        raise AssertionError(f"no Python that user {uid} may run: {sys.executable} is out of its reach and "
                             "/usr/bin/python3 is missing")
    return run(*prefix, python, copy / Path(script).name, *args)


def dpkg_says(a, op, b):
    return run("dpkg", "--compare-versions", a, op, b, check=False).returncode == 0


@unittest.skipUnless(shutil.which("git"), "needs git (a source tarball builds as its VERSION)")
class History(unittest.TestCase):
    """A repository whose VERSION makes releases 1.2.3 and then 1.2.4."""

    def setUp(self):
        self.dir = Path(tempfile.mkdtemp(prefix="vx-pkg-"))
        self.addCleanup(shutil.rmtree, self.dir)
        run("git", "init", "-q", "-b", "main", self.dir)
        for k, v in {"user.name": "T", "user.email": "t@test", "commit.gpgsign": "false"}.items():
            run("git", "-C", self.dir, "config", k, v)
        (self.dir / "packaging").mkdir()
        (self.dir / "packaging/release-notes").write_text(
            "1.2.3\n* First thing users see,\n  on two lines.\n\n1.2.4\n* Second thing.\n"
        )

    def commit(self, version=None):
        if version:
            (self.dir / "VERSION").write_text(version + "\n")
        (self.dir / "work").write_text(str(os.urandom(8)))
        run("git", "-C", self.dir, "add", "-A")
        run("git", "-C", self.dir, "commit", "-q", "-m", "change")

    def version(self):
        return run(sys.executable, PACKAGING / "version.py", "--source", self.dir).stdout.strip()

    def changelog(self):
        out = self.dir / "changelog"
        run(sys.executable, PACKAGING / "changelog.py", "--source", self.dir, "--out", out, *BOOKWORM)
        return out

    def test_each_build_sorts_after_its_release_and_before_the_next(self):
        self.commit("1.2.3")
        self.assertEqual(self.version(), "1.2.3")
        self.commit()
        first = self.version()
        head = run("git", "-C", self.dir, "rev-parse", "--short=7", "HEAD").stdout.strip()
        self.assertRegex(first, r"^1\.2\.3\+git\d{8}\.1\." + head + "$")
        self.commit()
        second = self.version()
        self.assertRegex(second, r"^1\.2\.3\+git\d{8}\.2\.[0-9a-f]{7}$")
        for older, newer in [("1.2.3", first), (first, second), (second, "1.2.4")]:
            self.assertTrue(dpkg_says(older, "lt", newer), f"{older} < {newer}")
        self.commit("1.2.4")
        self.assertEqual(self.version(), "1.2.4")

    def test_changelog_has_one_entry_per_release_and_one_for_the_build(self):
        self.commit("1.2.3")
        self.commit()
        self.commit("1.2.4")
        self.commit()
        out = self.changelog()
        parsed = run("dpkg-parsechangelog", "-l", out, "--all", "--format", "rfc822").stdout
        entries = [l.split(": ", 1)[1] for l in parsed.splitlines() if l.startswith("Version: ")]
        self.assertEqual(entries, [self.version(), "1.2.4", "1.2.3"])
        text = out.read_text()
        self.assertIn("  * First thing users see, on two lines.\n", text)
        self.assertIn("  * Development build of commit " + self.version()[-7:] + ", 1 commit after release 1.2.4;",
                      text)
        self.assertNotIn("change", text)  # no commit subjects

    def test_a_shallow_clone_tells_its_distance_only_when_it_can_see_the_release(self):
        self.commit()  # before VERSION
        self.commit("1.2.3")
        for _ in range(7):
            self.commit()
        whole = self.version()
        head = whole.rsplit(".", 1)[1]
        day = whole.split("+git")[1].split(".")[0]
        unknown = f"1.2.3+git{day}.0.{head}"
        # Cut at or below the release commit, the history cannot tell how far
        # back the release is (it looks like the oldest commit made VERSION);
        # cut below it, it can.
        for depth, want in [(1, unknown), (5, unknown), (8, unknown), (9, whole)]:
            with self.subTest(depth=depth):
                clone = self.dir / f"shallow{depth}"
                run("git", "clone", "-q", "--depth", depth, f"file://{self.dir}", clone)
                self.assertEqual(run(sys.executable, PACKAGING / "version.py", "--source", clone).stdout.strip(), want)
                log = clone / "changelog"
                run(sys.executable, PACKAGING / "changelog.py", "--source", clone, "--out", log, *BOOKWORM)
                self.assertIn(f"({want})", log.read_text())
                self.assertEqual("unknown number of commits" in log.read_text(), want == unknown)
                self.assertTrue(dpkg_says(want, "gt", "1.2.3"))
                self.assertTrue(dpkg_says(want, "le", whole))
                run("git", "-C", clone, "fetch", "-q", "--unshallow")
                self.assertEqual(run(sys.executable, PACKAGING / "version.py", "--source", clone).stdout.strip(), whole)

    @unittest.skipUnless(os.geteuid() == 0 and shutil.which("setpriv"), "needs root")
    def test_root_in_a_clone_of_another_owner_gets_the_owners_version(self):
        self.commit("1.2.3")
        self.commit()
        clone = self.dir / "theirs"
        run("git", "clone", "-q", f"file://{self.dir}", clone)
        self.dir.chmod(0o755)
        run("chown", "-R", "65534:65534", clone)
        theirs = as_user(65534, self.dir, PACKAGING / "version.py", "--source", clone).stdout.strip()
        self.assertRegex(theirs, r"^1\.2\.3\+git\d{8}\.1\.[0-9a-f]{7}$")
        self.assertEqual(run(sys.executable, PACKAGING / "version.py", "--source", clone).stdout.strip(), theirs)

    def test_a_checkout_git_cannot_read_stops_the_build(self):
        self.commit("1.2.3")
        self.commit()
        tarball = self.dir / "tarball"
        tarball.mkdir()
        shutil.copy(self.dir / "VERSION", tarball)
        no_git = {**os.environ, "PATH": str(self.dir / "nothing")}
        for source, want in [(tarball, "1.2.3"), (self.dir, None)]:
            with self.subTest(source=source.name):
                r = subprocess.run([sys.executable, PACKAGING / "version.py", "--source", source], env=no_git,
                                   capture_output=True, text=True)
                if want:
                    self.assertEqual((r.returncode, r.stdout.strip()), (0, want), r.stderr)
                else:
                    self.assertNotEqual(r.returncode, 0)
                    self.assertIn("cannot tell its version; git is not installed", r.stderr)

    def test_a_package_built_beyond_debian_12_says_for_which_system(self):
        self.commit("1.2.3")
        self.commit()
        build = self.version()
        self.commit()
        next_build = self.version()
        run("git", "-C", self.dir, "checkout", "-q", "HEAD~1")
        systems = self.dir / "os-release"
        for os_release, suffix in [
            ('ID=debian\nVERSION_ID="12"\nVERSION_CODENAME=bookworm\n', ""),
            ('PRETTY_NAME="Debian GNU/Linux 13 (trixie)"\nID=debian\nVERSION_ID="13"\n', "+deb13"),
            ("ID=debian\nVERSION_CODENAME=forky\n", "+debforky"),
            ("ID=ubuntu\nVERSION_ID='24.04'\n", "+ubuntu24.04"),
        ]:
            with self.subTest(suffix=suffix):
                systems.write_text(os_release)
                package = run(sys.executable, PACKAGING / "version.py", "--source", self.dir, "--package",
                              "--os-release", systems).stdout.strip()
                self.assertEqual(package, build + suffix)
                # After the same commit's build for Debian 12, before the next commit's.
                self.assertTrue(dpkg_says(build, "le", package) and dpkg_says(package, "lt", next_build))
                if suffix not in ("", "+deb13"):
                    continue
                out = self.dir / "changelog"
                run(sys.executable, PACKAGING / "changelog.py", "--source", self.dir, "--out", out,
                    "--os-release", systems)
                newest = run("dpkg-parsechangelog", "-l", out, "-S", "Version").stdout.strip()
                self.assertEqual(newest, package)
                self.assertEqual("Built for Debian GNU/Linux 13 (trixie)" in out.read_text(), suffix == "+deb13")

    def test_a_release_without_notes_is_refused(self):
        self.commit("1.2.5")
        r = run(sys.executable, PACKAGING / "changelog.py", "--source", self.dir, "--out", self.dir / "c", check=False)
        self.assertNotEqual(r.returncode, 0)
        self.assertIn("says nothing about 1.2.5", r.stderr)


class Copyright(unittest.TestCase):
    def setUp(self):
        self.dir = Path(tempfile.mkdtemp(prefix="vx-copyright-"))
        self.addCleanup(shutil.rmtree, self.dir)

    def write(self, source, *extra):
        return run(sys.executable, PACKAGING / "copyright.py", "--source", source, "--out", self.dir / "copyright",
                   *extra, check=False)

    def test_project_tree_gives_existing_paths_and_debian_licence_names(self):
        ui = TREE / "ui/.build/licenses.json"
        r = self.write(TREE, *(["--ui", ui] if ui.exists() and (TREE / "ui/node_modules").is_dir() else []))
        self.assertEqual(r.returncode, 0, r.stderr)
        text = (self.dir / "copyright").read_text()
        self.assertIn("Files: ui/src/lib/cipher/effLargeWordlist.ts\n", text)
        self.assertNotRegex(text, r"(?m)^License: .*\bMIT\b")

    def test_a_named_path_that_is_not_in_the_tree_fails(self):
        source = self.dir / "src"
        (source / "ui/src/lib/cipher").mkdir(parents=True)
        (source / "ui/src/lib/cipher/effLargeWordlist.ts").write_text("")
        deps = [{"name": "gone", "version": "1.0.0", "license": "MIT", "author": "A",
                 "licenseText": "Copyright (c) 2020 A\n\nPermission is hereby granted"}]
        (self.dir / "licenses.json").write_text(json.dumps(deps))
        r = self.write(source, "--ui", self.dir / "licenses.json")
        self.assertNotEqual(r.returncode, 0)
        self.assertIn("ui/node_modules/gone/* names no file", r.stderr)
        (source / "ui/node_modules/gone").mkdir(parents=True)
        (source / "ui/node_modules/gone/index.js").write_text("")
        r = self.write(source, "--ui", self.dir / "licenses.json")
        self.assertEqual(r.returncode, 0, r.stderr)
        self.assertIn("Files: ui/node_modules/gone/*\nCopyright: 2020 A\nLicense: Expat\n",
                      (self.dir / "copyright").read_text())
        (source / "ui/src/lib/cipher/effLargeWordlist.ts").unlink()
        self.assertNotEqual(self.write(source).returncode, 0)


if __name__ == "__main__":
    unittest.main()
