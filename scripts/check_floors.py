#!/usr/bin/env python3
"""Fails when a file includes a header of a folder above its own.

usage: check_floors.py ROOT FOLDER...

The folders are given lowest floor first (the build passes its QV_ALL_SUBDIRS). A file belongs
to the longest listed folder that holds it, so services/discovery is its own floor beside
services/bridge. A file may include headers of its own floor or of any floor listed before
it; headers outside every listed folder (tests/support/, system and third-party headers) are
free to all. A quoted include is taken as a path from the including file's folder first, then
from ROOT, as the compiler finds it; an angled one from ROOT only.
"""

import os
import re
import sys

SOURCE_SUFFIXES = (".h", ".hpp", ".c", ".cc", ".cpp")
INCLUDE = re.compile(rb'^[ \t]*#[ \t]*include[ \t]*(["<])([^">]+)[">]', re.MULTILINE)


def floor_of(path, floors):
    """The listed folder that holds path (relative, with /), the longest one; None outside all."""
    best = None
    for folder in floors:
        if path.startswith(folder + "/") and (best is None or len(folder) > len(best)):
            best = folder
    return best


def resolve(root, including, header, quoted):
    """The included file relative to root, or None when it is not in the tree."""
    for base in (os.path.dirname(including), "") if quoted else ("",):
        candidate = os.path.normpath(os.path.join(base, header))
        if not candidate.startswith("..") and os.path.isfile(os.path.join(root, candidate)):
            return candidate.replace(os.sep, "/")
    return None


def source_files(root, floors):
    tops = sorted({folder.split("/")[0] for folder in floors})
    for top in tops:
        for directory, subdirs, files in os.walk(os.path.join(root, top)):
            subdirs[:] = sorted(d for d in subdirs if not d.startswith(".") and d != "node_modules")
            for name in sorted(files):
                if name.endswith(SOURCE_SUFFIXES):
                    yield os.path.relpath(os.path.join(directory, name), root).replace(os.sep, "/")


def violations(root, floors):
    """(file, line, header, file's floor, header's floor) for every include of a higher floor."""
    rank = {folder: index for index, folder in enumerate(floors)}
    found = []
    for path in source_files(root, floors):
        own = floor_of(path, floors)
        if own is None:
            continue
        with open(os.path.join(root, path), "rb") as source:
            text = source.read()
        for match in INCLUDE.finditer(text):
            header = match.group(2).decode("utf-8", "replace")
            target = resolve(root, path, header, quoted=match.group(1) == b'"')
            if target is None:
                continue
            theirs = floor_of(target, floors)
            if theirs is not None and rank[theirs] > rank[own]:
                line = text.count(b"\n", 0, match.start()) + 1
                found.append((path, line, target, own, theirs))
    return found


def main(argv):
    if len(argv) < 3:
        print("usage: check_floors.py ROOT FOLDER...", file=sys.stderr)
        return 2
    root, floors = argv[1], argv[2:]
    found = violations(root, floors)
    for path, line, header, own, theirs in found:
        print(f"{path}:{line}: floor violation: {own}/ includes {header} of {theirs}/, "
              f"a floor above it", file=sys.stderr)
    if found:
        print(f"floor check: {len(found)} include(s) of a higher floor; a folder may include "
              f"its own headers and those of folders listed before it", file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
