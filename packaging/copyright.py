#!/usr/bin/env python3
"""Writes the package's copyright file (Debian's machine-readable format).

It covers the project, every package the UI bundle takes code, styles or fonts
from (the list the bundler's licence plugin wrote, with each licence text) and
the header-only C++ libraries compiled in (their Debian copyright files).

  copyright.py --source DIR --out FILE [--ui licenses.json]
               [--headers PKG=PATH[,PATH...]]...

Every Files: path is a source path: the project's own tree (ui/...), where
a path that names nothing is an error, or for a header-only library its own
source (include/...), PATH naming what of it is compiled in. Each licence has one name, Debian's (Expat for MIT).
"""
import argparse
import json
import re
import sys
from pathlib import Path

HEADER = """\
Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/
Upstream-Name: vextorin
Upstream-Contact: Vextorin developers <dev@vextorin.app>
Source: https://www.vextorin.app

Files: *
Copyright: Vextorin developers <dev@vextorin.app>
License: LicenseRef-proprietary
 All rights reserved. The Vextorin program and its user interface may be used
 as distributed; the third-party components listed below stay under their own
 licences, whose texts follow.

"""

# The EFF Large Wordlist for Passphrases; its licence's full text (as the
# SPDX licence list gives it) is kept beside this script.
EFF_WORDLIST = """\
Files: {path}
Copyright: 2016 Electronic Frontier Foundation
License: CC-BY-3.0-US
{text}
Comment: The EFF Large Wordlist for Passphrases, used unchanged (beam passcodes
 leave out its four hyphenated words), from
 https://www.eff.org/files/2016/07/18/eff_large_wordlist.txt"""
LICENSES = Path(__file__).resolve().parent / "licenses"


def block(text):
    """A multi-line field value: each line indented, blank lines as " ."."""
    out = []
    for line in text.replace("\r\n", "\n").replace("\t", "    ").strip("\n").split("\n"):
        line = line.rstrip()
        out.append(" " + line if line.strip() not in ("", ".") else " .")
    return "\n".join(out)


# SPDX names the copyright format spells otherwise.
DEBIAN_NAMES = {"MIT": "Expat"}


def short_name(spdx):
    """An SPDX expression in the form the copyright format writes it."""
    name = spdx.strip()
    if name.startswith("(") and name.endswith(")"):
        name = name[1:-1]
    name = re.sub(r"[A-Za-z0-9.+-]+", lambda m: DEBIAN_NAMES.get(m.group(0), m.group(0)), name)
    return re.sub(r"\s+(OR|AND|WITH)\s+", lambda m: " " + m.group(1).lower() + " ", name)


def check_paths(paras, source):
    """Every Files: pattern of the project's tree names something there (a
    header-only library's paths are those of its own source, as its Debian
    copyright file gives them)."""
    for para in paras:
        first = para.split("\n", 1)[0]
        if not first.startswith("Files: "):
            continue
        patterns = first[len("Files: "):].split()
        for line in para.split("\n")[1:]:
            if not line.startswith(" "):
                break  # the next field
            patterns += line.split()
        for pattern in patterns:
            if pattern == "*" or pattern.startswith("include/"):
                continue
            if not any(Path(source).glob(pattern.rstrip("/"))):
                sys.exit(f"copyright.py: {pattern} names no file in {source}")


# "Copyright (c) 2020 Name", "Copyright 2020 Name", "Copyright (c) Name",
# "(c) 2020 Name"; not "Copyright Holder" nor "(c) You must" in a licence's wording.
COPYRIGHT_LINE = re.compile(
    r"^\s*(?:copyright\s*(?:\(c\)|©)\s*|copyright\s+(?=\d)|(?:\(c\)|©)\s*(?=\d))(.+)$", re.I
)
# Font metadata repeats the notice per file: "... Authors X.ttf: Copyright 2020 ..."
REPEATED = re.compile(r"\s+\S+:\s*copyright\s+(?:\(c\)\s*)?", re.I)


# A notice that gives only the years names its holders on the indented lines
# after it ("Copyright (C) 2008\n  Name <mail>\n  All rights reserved").
YEARS_ONLY = re.compile(r"^[\d\s,-]+$")


def holders(text, author, name):
    found = []
    lines = (text or "").splitlines()
    for i, line in enumerate(lines):
        m = COPYRIGHT_LINE.match(line)
        for who in REPEATED.split(m.group(1)) if m else []:
            who = who.strip().rstrip(".")
            if YEARS_ONLY.match(who):
                names = []
                for nxt in lines[i + 1 :]:
                    if not nxt.startswith((" ", "\t")) or not nxt.strip() or "rights reserved" in nxt.lower():
                        break
                    names.append(nxt.strip())
                who = " ".join([who.strip()] + names) if names else who
            if who and who not in found:
                found.append(who)
    if found:
        return found
    return [author] if author else [f"the {name} authors"]


def ui_paragraphs(path):
    deps = json.loads(Path(path).read_text(encoding="utf-8"))
    out = []
    for d in sorted(deps, key=lambda d: (d["name"], d["version"])):
        if not d.get("license") or not (d.get("licenseText") or "").strip():
            sys.exit(f"copyright.py: {d['name']} {d['version']} ships no licence text")
        who = holders(d["licenseText"], d.get("author"), d["name"])
        name = short_name(d["license"])
        common = Path("/usr/share/common-licenses") / name
        # A licence Debian keeps in common-licenses is referred to, not repeated.
        text = (
            f"On Debian systems the full text of the {name} licence is in\n{common}."
            if common.is_file()
            else d["licenseText"]
        )
        para = [
            f"Files: ui/node_modules/{d['name']}/*",
            "Copyright: " + who[0] + "".join("\n " + h for h in who[1:]),
            f"License: {name}",
            block(text),
            f"Comment: {d['name']} {d['version']}, bundled into the user interface",
        ]
        if d.get("noticeText"):
            para[-1] += "\n" + block(d["noticeText"])
        out.append("\n".join(para))
    return out


def parse_dep5(text):
    paras = []
    for chunk in re.split(r"\n\s*\n", text.strip()):
        fields, key = {}, None
        for line in chunk.splitlines():
            if line.startswith((" ", "\t")) and key:
                fields[key] += "\n" + line[1:].rstrip()
            elif ":" in line and not line.startswith("#"):
                key, value = line.split(":", 1)
                key = key.strip().lower()
                fields[key] = value.strip()
        paras.append(fields)
    return paras


def header_paragraphs(spec):
    pkg, dirs = spec.split("=", 1)
    dirs = dirs.split(",")
    path = Path("/usr/share/doc") / pkg / "copyright"
    paras = parse_dep5(path.read_text(encoding="utf-8"))
    texts = {p["license"].split("\n")[0]: p["license"] for p in paras if "license" in p and "files" not in p}
    out = []
    for p in paras:
        if "files" not in p:
            continue
        # Paths in the library's own source, as for every other paragraph.
        files = []
        for pattern in p["files"].split():
            if pattern == "*":
                files += [d.rstrip("/") + ("/*" if not d.endswith((".h", ".hpp")) else "") for d in dirs]
            elif pattern.startswith("include/"):
                files.append(pattern)
        if not files:
            continue  # packaging, tests and tools of the library: not compiled in
        name, _, inline = p["license"].partition("\n")
        text = inline or texts.get(name, "").partition("\n")[2]
        given = name
        if not text:
            sys.exit(f"copyright.py: no text for licence {name} in {path}")
        name = short_name(given)
        out.append(
            "\n".join(
                [
                    "Files: " + "\n ".join(files),
                    "Copyright: " + "\n ".join(c.strip() for c in p.get("copyright", "").split("\n")),
                    f"License: {name}",
                    block(text),
                    f"Comment: header-only library compiled into the programs, from Debian's {pkg}\n"
                    " (paths as in the library's source)",
                ]
            )
        )
    if not out:
        sys.exit(f"copyright.py: nothing of {path} covers the headers")
    return out


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--source", required=True)
    ap.add_argument("--out", required=True)
    ap.add_argument("--ui")
    ap.add_argument("--headers", action="append", default=[])
    a = ap.parse_args()
    eff = (LICENSES / "CC-BY-3.0-US.txt").read_text(encoding="utf-8")
    wordlist = sorted(Path(a.source).glob("ui/src/**/effLargeWordlist.ts"))
    if len(wordlist) != 1:
        sys.exit("copyright.py: the EFF wordlist is not in ui/src (or is there twice)")
    path = wordlist[0].relative_to(a.source).as_posix()
    paras = [HEADER.rstrip("\n"), EFF_WORDLIST.format(path=path, text=block(eff))]
    if a.ui:
        paras += ui_paragraphs(a.ui)
    for spec in a.headers:
        paras += header_paragraphs(spec)
    check_paths(paras, a.source)
    text = "\n\n".join(paras) + "\n"
    out = Path(a.out)
    if not out.exists() or out.read_text(encoding="utf-8") != text:
        out.write_text(text, encoding="utf-8")


if __name__ == "__main__":
    main()
