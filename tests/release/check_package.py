#!/usr/bin/env python3
"""check_package.py ZIP VERSION: the release zip holds what a user needs and
nothing that changes from one build to the next: zibber.exe (64-bit, no link
time), README.txt (plain text, Windows' line ends, the version, the hotkey)
and SHA256SUMS naming both, in that order, with the format's fixed time."""
import hashlib
import os
import struct
import sys
import zipfile

ORDER = ["zibber.exe", "README.txt", "SHA256SUMS"]
FIXED_TIME = (1980, 1, 1, 0, 0, 0)

failures = []


def check(ok, text):
    if not ok:
        failures.append(text)
        print("FAIL: " + text)


def check_exe(data):
    check(data[:2] == b"MZ", "zibber.exe is not a Windows program")
    if data[:2] != b"MZ":
        return
    pe = struct.unpack_from("<I", data, 0x3C)[0]
    check(data[pe: pe + 4] == b"PE\0\0", "zibber.exe has no PE header")
    machine, _, stamp = struct.unpack_from("<HHI", data, pe + 4)
    check(machine == 0x8664, f"zibber.exe is for machine {machine:#x}, not x64")
    check(stamp == 0, f"zibber.exe's header carries a link time ({stamp})")


def check_readme(data, version):
    check(len(data) > 0, "README.txt is empty")
    try:
        text = data.decode("ascii")
    except UnicodeDecodeError:
        check(False, "README.txt is not plain ASCII text")
        return
    check(text.endswith("\r\n"), "README.txt does not end with a line end")
    bare = text.replace("\r\n", "")
    check("\n" not in bare and "\r" not in bare, "README.txt has line ends other than Windows' CR LF")
    check(version in text.splitlines()[0], f"README.txt's first line does not name the version {version}")
    for needed in ("Ctrl+Shift+D", "Quit", "icons", "Run anyway", "64-bit Windows 7"):
        check(needed in text, f"README.txt does not mention {needed!r}")


def check_sums(data, entries):
    lines = data.decode("ascii", "replace").splitlines()
    want = [f"{hashlib.sha256(entries[n]).hexdigest()}  {n}" for n in ORDER[:2]]
    check(lines == want, f"SHA256SUMS reads {lines}, not {want}")


def main():
    if len(sys.argv) != 3:
        print("usage: check_package.py ZIP VERSION", file=sys.stderr)
        return 2
    path, version = sys.argv[1:]
    check(os.path.basename(path) == f"zibber-{version}-windows-x64.zip", f"{path} is not named for version {version}")
    with zipfile.ZipFile(path) as z:
        infos = z.infolist()
        check([i.filename for i in infos] == ORDER, f"the zip holds {[i.filename for i in infos]}, not {ORDER}")
        for i in infos:
            check(i.date_time == FIXED_TIME, f"{i.filename} carries the time {i.date_time}")
        entries = {i.filename: z.read(i) for i in infos}
    if "zibber.exe" in entries:
        check_exe(entries["zibber.exe"])
    if "README.txt" in entries:
        check_readme(entries["README.txt"], version)
    if "SHA256SUMS" in entries:
        check_sums(entries["SHA256SUMS"], entries)
    if failures:
        return 1
    print("package complete")
    return 0


if __name__ == "__main__":
    sys.exit(main())
