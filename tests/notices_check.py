#!/usr/bin/env python3
"""The third-party notices cover everything that the linker took into korvelin.exe.

Reads the linker's map of the program: every archive member and object file in it. Each one
belongs to a Debian source package; where that package's debian/copyright is machine-readable,
the member's source file (found by its name in the package's source, with the files that it
includes) is given the licence of the last "Files:" paragraph that matches it, as that format
says. Every paragraph met this way, and every package without such a copyright, must be covered
by a section of THIRD-PARTY-NOTICES.txt, whose heading names what it covers in brackets:
    N. Title [source-package: Files pattern; Files pattern]
A heading that names a paragraph which Debian's copyright no longer has fails too.

    notices_check.py MAP NOTICES SOURCES PREFIX
SOURCES: a folder holding the unpacked Debian sources (made by windows-sources.sh); PREFIX:
the Windows libraries' prefix, whose archives come from those sources.
"""
import fnmatch
import os
import re
import subprocess
import sys

# Archives that the Windows libraries' prefix holds, by the source package they are built from.
PREFIX_ARCHIVES = [("libwx_", "wxwidgets3.2"), ("libwxregex", "wxwidgets3.2"), ("libcrypto++", "libcrypto++")]
SOURCE_SUFFIXES = (".c", ".cc", ".cpp", ".cxx", ".S", ".s")


def linked_files(map_path):
    """(archive or object path, member or None) for every input that the linker took in."""
    found = set()
    member = re.compile(r"^(\S+\.a)\((.+)\)$")
    loaded = re.compile(r"^LOAD (\S+\.o)$")
    with open(map_path, encoding="utf-8", errors="replace") as lines:
        for line in lines:
            line = line.rstrip("\n")
            m = member.match(line)
            if m:
                found.add((os.path.normpath(m.group(1)), m.group(2)))
                continue
            m = loaded.match(line)
            if m:
                found.add((os.path.normpath(m.group(1)), None))
    return found


_owners = {}


def source_package(path, prefix):
    """The Debian source package that a linked file comes from, or None for Korvelin's own."""
    real = os.path.realpath(path)
    if prefix and real.startswith(os.path.realpath(prefix) + os.sep):
        name = os.path.basename(real)
        for start, package in PREFIX_ARCHIVES:
            if name.startswith(start):
                return package
        raise SystemExit(f"{name}: an archive of the Windows libraries' prefix of no known source package")
    if not os.path.isabs(path):
        return None  # the build's own objects and archives
    if real not in _owners:
        owner = subprocess.run(["dpkg", "-S", real], capture_output=True, text=True)
        if owner.returncode != 0:
            raise SystemExit(f"{real}: linked into korvelin.exe, but no Debian package has it")
        binary = owner.stdout.split(":")[0]
        source = subprocess.run(["dpkg-query", "-W", "-f=${source:Package}", binary], capture_output=True,
                                text=True)
        _owners[real] = source.stdout.strip() or binary
    return _owners[real]


def read_copyright(path):
    """The Files paragraphs of a machine-readable copyright, in order: (patterns, licence)."""
    with open(path, encoding="utf-8") as f:
        text = f.read()
    if not text.startswith("Format:"):
        return None
    paragraphs = []
    for block in re.split(r"\n\s*\n", text):
        fields, key = {}, None
        for line in block.split("\n"):
            if line.startswith((" ", "\t")) and key:
                fields[key] += " " + line.strip()
            elif ":" in line:
                key, value = line.split(":", 1)
                key = key.strip().lower()
                fields[key] = value.strip()
        if "files" in fields:
            paragraphs.append((fields["files"].split(), fields.get("license", "").split(" ")[0],
                               fields.get("copyright", "")))
    return paragraphs


def dep5_regex(pattern):
    # In this format "*" matches any characters, "/" included, and "?" any one.
    return re.compile(fnmatch.translate(pattern))


# Folders of a source package that no library of this program is built from: tests and
# examples, and the code for other processors (64-bit x86 has no soft-float maths).
NOT_BUILT = re.compile(r"(^|/)(tests?|testsuite|samples|demos|utils|docs?|build|arm|arm64|aarch64|softmath|i386)/")
# Within MinGW-w64's source, the tree that each of its archives is built from.
MINGW_TREES = [(re.compile(r"^lib(win)?pthread"), "mingw-w64-libraries/winpthreads/"), (re.compile(r"."), "mingw-w64-crt/")]


def member_stem(member):
    stem = os.path.splitext(os.path.basename(member))[0]
    # automake's lib64_libmingwex_a-gdtoa.o and bakefile's corelib_msw_window.o
    stem = re.sub(r"^lib\w*?_l?a-", "", stem)
    stem = re.sub(r"^[a-z]+lib_", "", stem)
    return stem


class Package:
    def __init__(self, name, root):
        self.name = name
        self.root = root
        self.copyright = read_copyright(os.path.join(root, "debian", "copyright"))
        self.regexes = [([dep5_regex(p) for p in patterns], patterns[0], licence, holders)
                        for patterns, licence, holders in (self.copyright or [])]
        self.included = {}
        self.by_stem = {}
        for folder, dirs, files in os.walk(root):
            dirs[:] = [d for d in dirs if d not in (".pc", "debian")]
            for file in files:
                path = os.path.relpath(os.path.join(folder, file), root)
                stem, suffix = os.path.splitext(file)
                if suffix in SOURCE_SUFFIXES:
                    self.by_stem.setdefault(stem, []).append(path)

    def sources_of(self, archive, member):
        """The source files that a member may be built from, with what they include."""
        stem = member_stem(member)
        tree = ""
        if self.name == "mingw-w64":
            tree = next(t for pattern, t in MINGW_TREES if pattern.search(os.path.basename(archive)))
        candidates = []
        # bakefile names an object after its folder below src/, except for src/common/.
        if "_" in stem:
            folder, name = stem.split("_", 1)
            candidates = [p for p in self.by_stem.get(name, []) if os.path.dirname(p) == f"src/{folder}"]
        if not candidates:
            candidates = [p for p in self.by_stem.get(stem, []) if os.path.dirname(p) == "src/common"]
        if not candidates:
            # Elsewhere, but not below src/, where each port has a folder of its own.
            candidates = [p for p in self.by_stem.get(stem, []) if not NOT_BUILT.search(p) and not p.startswith("src/")]
        candidates = [p for p in candidates if p.startswith(tree)]
        files = set(candidates)
        for path in candidates:
            files |= self.includes(path, set())
        return files

    def includes(self, path, seen):
        """The package's own files that the file includes with quotes, followed down."""
        if path in self.included:
            return self.included[path]
        found = set()
        self.included[path] = found
        try:
            with open(os.path.join(self.root, path), encoding="utf-8", errors="replace") as f:
                text = f.read()
        except OSError:
            return found
        for name in re.findall(r'^\s*#\s*include\s+"([^"]+)"', text, re.M):
            local = os.path.normpath(os.path.join(os.path.dirname(path), name))
            if os.path.exists(os.path.join(self.root, local)) and local not in seen:
                seen.add(local)
                found.add(local)
                found |= self.includes(local, seen)
        return found

    def paragraph_of(self, path):
        """(first Files pattern, licence, copyright holders) of the paragraph that covers it."""
        for regexes, first, licence, holders in reversed(self.regexes):
            if any(r.match(path) for r in regexes):
                return (first, licence, holders)
        return None


def covered_by_notices(text):
    """(package, licence) pairs that the notices' section headings say they cover."""
    covered = set()
    heading = re.compile(r"^\d+\.\s.*\[([^\]:]+):\s*([^\]]+)\]\s*$", re.M)
    for m in heading.finditer(text):
        for licence in m.group(2).split(";"):
            covered.add((m.group(1).strip(), licence.strip()))
    return covered


def squeeze(text):
    return " ".join(text.split())


def main():
    map_path, notices_path, sources, prefix = sys.argv[1:5]
    packages = {}
    for entry in sorted(os.listdir(sources)):
        root = os.path.join(sources, entry)
        if os.path.isdir(os.path.join(root, "debian")):
            name = re.sub(r"-[0-9][^-]*$", "", entry)
            packages[name] = Package(name, root)
    with open(notices_path, encoding="utf-8") as f:
        notices = f.read()

    needed = {}  # (package, licence) -> linked members
    holders = {}  # (package, licence) -> copyright holders that the notices must name
    for path, member in sorted(linked_files(map_path), key=lambda x: (x[0], x[1] or "")):
        package = source_package(path, prefix)
        if package is None:
            continue
        what = f"{os.path.basename(path)}({member})" if member else os.path.basename(path)
        source = packages.get(package)
        if source is None or source.copyright is None:
            # Not machine-readable: the whole archive or object is one thing to cover.
            needed.setdefault((package, os.path.basename(path)), []).append(what)
            continue
        default = source.paragraph_of("no-such-file")  # the Files: * paragraph
        paragraphs = {source.paragraph_of(f) for f in source.sources_of(path, member or path)} - {None}
        for pattern, licence, holder in paragraphs or {default}:
            needed.setdefault((package, licence), []).append(f"{what} ({pattern})")
            # A file under a licence of its own names its holders, as that licence asks.
            if licence != default[1] and holder:
                holders.setdefault((package, licence), set()).add(holder)

    covered = covered_by_notices(notices)
    failures = 0
    for key, members in sorted(needed.items()):
        package, licence = key
        shown = ", ".join(members[:3]) + (f" and {len(members) - 3} more" if len(members) > 3 else "")
        if key not in covered:
            print(f"FAILED: no section of the notices covers {package}: {licence}, linked as {shown}")
            failures += 1
            continue
        missing = [h for h in sorted(holders.get(key, ())) if squeeze(h) not in squeeze(notices)]
        if missing:
            print(f"FAILED: the notices' {package}: {licence} section does not name {'; '.join(missing)}")
            failures += 1
            continue
        print(f"covered: {package}: {licence}: {shown}")
    for package, licence in sorted(covered - set(needed)):
        print(f"FAILED: the notices cover {package}: {licence}, which nothing linked into korvelin.exe has")
        failures += 1
    print(f"{len(needed) + len(covered - set(needed)) - failures} passed, {failures} failed")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
