#!/usr/bin/env python3
# SPDX-FileCopyrightText: 2026 The Color Configure developers
# SPDX-License-Identifier: MIT
"""Writes the release notes of NEWS.md in the forms that software centres and Debian read, so
that they are kept in one place.

usage: release-notes.py metainfo NEWS VERSION TEMPLATE OUTPUT
           fills the template's empty <releases/> with every release, newest first
       release-notes.py changelog NEWS VERSION PACKAGE MAINTAINER OUTPUT
           writes the Debian changelog of a native package, compressed as gzip -9n does
"""

import datetime
import email.utils
import gzip
import re
import sys
import textwrap
from dataclasses import dataclass, field
from xml.sax.saxutils import escape, quoteattr

HEADING = re.compile(r"## (?P<version>\S+) \((?P<date>\d{4}-\d{2}-\d{2})\)")


@dataclass
class Release:
    version: str
    date: datetime.date
    # Each block is ("p", text) or ("ul", [item, ...]).
    blocks: list = field(default_factory=list)


def fail(message):
    sys.exit(f"release-notes.py: {message}")


def read_news(path, version):
    """The releases of NEWS.md, newest first; everything above the first heading is its
    preamble. The newest release must be the version being built."""
    releases = []
    with open(path, encoding="utf-8") as news:
        lines = news.read().splitlines()
    block = []

    def end_block():
        if block and releases:
            if block[0].startswith("- "):
                items = []
                for line in block:
                    if line.startswith("- "):
                        items.append(line[2:].strip())
                    else:
                        items[-1] += " " + line.strip()
                releases[-1].blocks.append(("ul", items))
            else:
                releases[-1].blocks.append(("p", " ".join(line.strip() for line in block)))
        block.clear()

    for number, line in enumerate(lines, 1):
        if line.startswith("## "):
            end_block()
            heading = HEADING.fullmatch(line)
            if not heading:
                fail(f"{path}:{number}: a release heading reads '## VERSION (YYYY-MM-DD)', not '{line}'")
            try:
                date = datetime.date.fromisoformat(heading["date"])
            except ValueError:
                fail(f"{path}:{number}: no such date {heading['date']}")
            releases.append(Release(heading["version"], date))
        elif line.strip():
            block.append(line)
        else:
            end_block()
    end_block()

    if not releases:
        fail(f"{path} holds no release")
    if releases[0].version != version:
        fail(f"{path}: the newest release is {releases[0].version}, but the project builds {version}")
    for release in releases:
        if not release.blocks:
            fail(f"{path}: release {release.version} has no notes")
    return releases


def metainfo(releases, template, output):
    with open(template, encoding="utf-8") as source:
        text = source.read()
    slot = re.compile(r"^(?P<indent>[ \t]*)<releases/>\n", re.MULTILINE)
    if len(slot.findall(text)) != 1:
        fail(f"{template} needs exactly one line '<releases/>' for the releases")
    indent = slot.search(text)["indent"]
    step = "  "

    lines = [f"{indent}<releases>"]
    for release in releases:
        lines.append(f"{indent}{step}<release version={quoteattr(release.version)} date=\"{release.date}\">")
        lines.append(f"{indent}{step * 2}<description>")
        for kind, content in release.blocks:
            inner = indent + step * 3
            if kind == "p":
                lines.append(f"{inner}<p>{escape(content)}</p>")
            else:
                lines.append(f"{inner}<ul>")
                lines.extend(f"{inner}{step}<li>{escape(item)}</li>" for item in content)
                lines.append(f"{inner}</ul>")
        lines.append(f"{indent}{step * 2}</description>")
        lines.append(f"{indent}{step}</release>")
    lines.append(f"{indent}</releases>")

    with open(output, "w", encoding="utf-8") as target:
        target.write(slot.sub(lambda _: "\n".join(lines) + "\n", text))


def changelog(releases, package, maintainer, output):
    # Debian's changelog keeps to 80 columns; each paragraph and item becomes one entry.
    wrap = textwrap.TextWrapper(width=79, initial_indent="  * ", subsequent_indent="    ",
                                break_on_hyphens=False)
    entries = []
    for release in releases:
        texts = []
        for kind, content in release.blocks:
            texts.extend([content] if kind == "p" else content)
        noon = datetime.datetime.combine(release.date, datetime.time(12), datetime.timezone.utc)
        entries.append(f"{package} ({release.version}) unstable; urgency=medium\n\n"
                       + "".join(wrap.fill(text) + "\n" for text in texts)
                       + f"\n -- {maintainer}  {email.utils.format_datetime(noon)}\n")
    # mtime 0 and no file name in the header, as gzip -9n writes it, so that builds are the same.
    with open(output, "wb") as target:
        target.write(gzip.compress("\n".join(entries).encode("utf-8"), compresslevel=9, mtime=0))


def main(arguments):
    if len(arguments) == 5 and arguments[0] == "metainfo":
        _, news, version, template, output = arguments
        metainfo(read_news(news, version), template, output)
    elif len(arguments) == 6 and arguments[0] == "changelog":
        _, news, version, package, maintainer, output = arguments
        changelog(read_news(news, version), package, maintainer, output)
    else:
        sys.exit(__doc__)


if __name__ == "__main__":
    main(sys.argv[1:])
