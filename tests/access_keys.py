"""Each catalog's access keys: every text that marks one ("&" before a letter) marks one in the
catalog too, and no two of them share a key in a window of that language.

    access_keys.py CATALOG.po
"""
import re
import sys


def entries(path):
    """The msgid and msgstr pairs of a catalog."""
    pairs, key, texts = [], None, {}
    for line in open(path, encoding="utf-8"):
        line = line.rstrip("\n")
        match = re.match(r'^(msgid|msgstr) "(.*)"$', line)
        if match:
            key = match.group(1)
            texts[key] = match.group(2)
            if key == "msgid":
                texts.pop("msgstr", None)
        elif line.startswith('"') and key:
            texts[key] += line[1:-1]
        elif not line.strip() and "msgid" in texts:
            pairs.append((texts.get("msgid"), texts.get("msgstr", "")))
            texts, key = {}, None
    if "msgid" in texts:
        pairs.append((texts.get("msgid"), texts.get("msgstr", "")))
    return pairs


def key_of(text):
    """The character after the one "&" of the text, or None."""
    marks = [i for i, c in enumerate(text) if c == "&" and i + 1 < len(text) and text[i + 1] != "&"]
    return text[marks[0] + 1].casefold() if len(marks) == 1 else None


failures = []
seen = {}
for msgid, msgstr in entries(sys.argv[1]):
    if not msgid or key_of(msgid) is None:
        continue
    key = key_of(msgstr)
    if key is None or not key.isalnum():
        failures.append("%r marks no single letter as its key: %r" % (msgid, msgstr))
    elif key in seen:
        failures.append("%r and %r share the key %r" % (seen[key], msgstr, key))
    else:
        seen[key] = msgstr
for failure in failures:
    print(failure)
sys.exit(1 if failures else 0)
