#!/usr/bin/env python3
"""make-zip.py OUT.zip FILE...: a zip that depends on the files' bytes and
names alone: entries in the order given, at the top level, each with the same
time (the format's earliest, 1980-01-01 00:00), the same attributes (a plain
archived file, as Windows writes them) and the same compression."""
import os
import sys
import zipfile

FIXED_TIME = (1980, 1, 1, 0, 0, 0)
ARCHIVE_ATTRIBUTE = 0x20


def main():
    if len(sys.argv) < 3:
        print("usage: make-zip.py OUT.zip FILE...", file=sys.stderr)
        return 2
    out, files = sys.argv[1], sys.argv[2:]
    names = [os.path.basename(f) for f in files]
    if len(set(names)) != len(names):
        print("make-zip.py: two files of the same name", file=sys.stderr)
        return 2
    for f in files:
        if not os.path.isfile(f):
            print(f"make-zip.py: {f} is not a file", file=sys.stderr)
            return 2
    tmp = out + ".part"
    with zipfile.ZipFile(tmp, "w") as z:
        for f, name in zip(files, names):
            info = zipfile.ZipInfo(name, FIXED_TIME)
            info.create_system = 0
            info.external_attr = ARCHIVE_ATTRIBUTE
            info.compress_type = zipfile.ZIP_DEFLATED
            with open(f, "rb") as src:
                z.writestr(info, src.read(), compresslevel=9)
    os.replace(tmp, out)
    return 0


if __name__ == "__main__":
    sys.exit(main())
