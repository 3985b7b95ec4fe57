#!/usr/bin/python3
# The release notes agree everywhere: the releases of CHANGELOG.md, of the Debian changelog and
# of the AppStream metainfo are the same versions, dates and notes, in the same order, and the
# newest is the package's version.
#   changelog_check.py CHANGELOG.md DEBIAN_CHANGELOG METAINFO VERSION
import email.utils
import re
import sys
import xml.etree.ElementTree as ElementTree

changelog_md, debian_changelog, metainfo, version = sys.argv[1:5]


def from_markdown(text):
    releases = []
    for line in text.splitlines():
        heading = re.match(r"^## (\S+) \((\d{4}-\d\d-\d\d)\)$", line)
        if heading:
            releases.append((heading.group(1), heading.group(2), []))
        elif line.startswith("- ") and releases:
            releases[-1][2].append(line[2:].strip())
    return releases


def from_debian(text):
    releases = []
    for line in text.splitlines():
        heading = re.match(r"^korvelin \((\S+)\) unstable; urgency=medium$", line)
        if heading:
            releases.append([heading.group(1), None, []])
        elif line.startswith("  * "):
            releases[-1][2].append(line[4:].strip())
        elif line.startswith("    "):
            releases[-1][2][-1] += " " + line.strip()
        elif line.startswith(" -- "):
            when = email.utils.parsedate_to_datetime(line.split("  ", 1)[1])
            releases[-1][1] = when.strftime("%Y-%m-%d")
    return [tuple(r) for r in releases]


def from_metainfo(path):
    releases = []
    for release in ElementTree.parse(path).getroot().iterfind("releases/release"):
        notes = [" ".join(li.text.split()) for li in release.iterfind("description/ul/li")]
        releases.append((release.get("version"), release.get("date"), notes))
    return releases


with open(changelog_md, encoding="utf-8") as f:
    expected = from_markdown(f.read())
with open(debian_changelog, encoding="utf-8") as f:
    debian = from_debian(f.read())
appstream = from_metainfo(metainfo)

failed = False
for name, releases in (("the Debian changelog", debian), ("the metainfo", appstream)):
    if releases != expected:
        print(f"FAILED: {name} does not say what CHANGELOG.md says:\n  {releases}\n  {expected}")
        failed = True
if not expected or expected[0][0] != version:
    print(f"FAILED: the newest release of CHANGELOG.md is not the package's version {version}")
    failed = True
if not failed:
    print(f"{len(expected)} release(s), the newest {expected[0][0]}, alike in all three")
sys.exit(1 if failed else 0)
