#!/usr/bin/env python3
"""Adds or updates keys in the language file, in all four language sections at once.

    scripts/language-keys.py set KEY "简体" "English" "繁體" "日本語" [KEY ...]
    scripts/language-keys.py missing        # keys not present in every section

Each key is written at the end of its section (or replaced in place when it exists).
"""
import sys
from pathlib import Path

FILE = Path(__file__).resolve().parent.parent / "files" / "UtilityForMobileLanguage.ini"
SECTIONS = ["2052", "1033", "1028", "1041"]


def load():
    return FILE.read_text(encoding="utf-8").split("\n")


def section_bounds(lines, name):
    start = next(i for i, l in enumerate(lines) if l.strip() == f"[{name}]")
    end = start + 1
    while end < len(lines) and not lines[end].strip().startswith("["):
        end += 1
    # Leave the blank lines and comments that introduce the next section where they are.
    while end > start + 1 and (not lines[end - 1].strip() or lines[end - 1].startswith(";")):
        end -= 1
    return start, end


def set_key(lines, section, key, value):
    start, end = section_bounds(lines, section)
    for i in range(start + 1, end):
        if lines[i].split("=", 1)[0].strip().lower() == key.lower():
            lines[i] = f"{key}={value}"
            return
    lines.insert(end, f"{key}={value}")


def main(argv):
    if len(argv) >= 1 and argv[0] == "missing":
        lines = load()
        keys = {}
        for s in SECTIONS:
            a, b = section_bounds(lines, s)
            keys[s] = {l.split("=", 1)[0] for l in lines[a + 1:b] if "=" in l and not l.startswith(";")}
        union = set().union(*keys.values())
        for s in SECTIONS:
            for k in sorted(union - keys[s]):
                print(f"[{s}] {k}")
        return 0
    if len(argv) < 6 or argv[0] != "set" or (len(argv) - 1) % 5:
        print(__doc__, file=sys.stderr)
        return 2
    lines = load()
    args = argv[1:]
    for i in range(0, len(args), 5):
        key, values = args[i], args[i + 1:i + 5]
        for section, value in zip(SECTIONS, values):
            set_key(lines, section, key, value)
    FILE.write_text("\n".join(lines), encoding="utf-8")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
