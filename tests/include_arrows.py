#!/usr/bin/env python3
"""Checks which source folders include which: every `#include "folder/File.h"` of a .cpp or .h
file must name its own folder or one that ALLOWED lets that folder use.

Usage: include_arrows.py SOURCE_ROOT
Prints one line per include that breaks the rule, "file:line: from → to not allowed", and exits
with 1 when there is any.  An include without a folder part is allowed only when the file is
beside the including one.
"""
import pathlib
import re
import sys

# folder -> the folders its files may include, besides their own.
ALLOWED = {
    "core": set(),
    "bank": {"core"},
    "exam": {"core", "bank", "records"},
    "records": {"core", "bank"},
    "ui": {"core"},
    "screens": {"ui", "exam", "records", "bank", "core"},
    "app": {"core", "bank", "exam", "records", "ui", "screens", "banktool", "school"},
    "banktool": {"bank", "core"},
    "school": {"core", "bank", "records", "exam"},
    "schooltool": {"school", "core", "bank", "records", "exam", "ui", "screens"},
}

INCLUDE = re.compile(r'^\s*#\s*include\s*"([^"]+)"')
SUFFIXES = {".cpp", ".h"}


def problems(root):
    """Yields one message per include that ALLOWED does not let through."""
    root = pathlib.Path(root)
    for folder in sorted(ALLOWED):
        for path in sorted((root / folder).rglob("*")):
            if path.suffix not in SUFFIXES or not path.is_file():
                continue
            shown = path.relative_to(root).as_posix()
            text = path.read_text(encoding="utf-8", errors="replace")
            for number, line in enumerate(text.splitlines(), 1):
                m = INCLUDE.match(line)
                if not m:
                    continue
                name = m.group(1)
                if "/" not in name:
                    if not (path.parent / name).is_file():
                        yield f'{shown}:{number}: {folder} → "{name}" not allowed (no folder part, not beside the file)'
                    continue
                target = name.split("/", 1)[0]
                if target != folder and target not in ALLOWED[folder]:
                    yield f"{shown}:{number}: {folder} → {target} not allowed"


def main(argv):
    if len(argv) != 2:
        print(__doc__.strip(), file=sys.stderr)
        return 2
    root = pathlib.Path(argv[1])
    missing = [f for f in ALLOWED if not (root / f).is_dir()]
    if missing:
        print(f"{root}: no folder {', '.join(missing)}", file=sys.stderr)
        return 2
    found = list(problems(root))
    for message in found:
        print(message)
    return 1 if found else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
