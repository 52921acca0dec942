#!/usr/bin/env python3
"""Every module variable of the program's rooms is in ProgramStateTest's table, or named there
as state the table cannot reach or as data that is no state: a new variable that a power-on
does not reset shows here.

  check-state-table.py TEST_SOURCE ROOM_LIBRARY...

Reads the libraries' data symbols with nm (B, D, b, d: writable data, zero-filled or not).
"""
import re
import subprocess
import sys


def data_symbols(library):
    listing = subprocess.run(["nm", "-C", "--defined-only", library], capture_output=True, text=True, check=True)
    names = set()
    for line in listing.stdout.splitlines():
        fields = line.split(maxsplit=2)
        if len(fields) == 3 and fields[1] in "BDbd":
            name = fields[2].split("::")[-1]
            if re.fullmatch(r"[A-Za-z_][A-Za-z0-9_]*", name) and not name.startswith("_"):
                names.add(name)
    return names


def main():
    source, libraries = sys.argv[1], sys.argv[2:]
    text = open(source, encoding="utf-8").read()
    listed = set(re.findall(r"MODULE_VARIABLE\((\w+)\)", text))
    for words in re.findall(r"^// not-(?:reached|state):(.*)$", text, re.M):
        listed.update(re.findall(r"\b[A-Za-z_][A-Za-z0-9_]*\b", re.sub(r"\(.*?\)", "", words)))
    missing = sorted(set().union(*(data_symbols(library) for library in libraries)) - listed)
    if missing:
        print("module variables that ProgramStateTest does not list (give each a reset in its room's "
              "Reset...State and a line in the table): " + ", ".join(missing))
        return 1
    print(f"check-state-table: the {len(listed)} names of the table cover every module variable")
    return 0


if __name__ == "__main__":
    sys.exit(main())
