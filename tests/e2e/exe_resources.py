#!/usr/bin/env python3
"""What Windows reads from zibber.exe before it runs a line of it: the
committed icon with an image in every size the shell asks for, version
information complete and naming the project's version, and an application
manifest that asks for no elevation, names the Windows versions the toy knows
and declares the DPI awareness start-up takes (the system's, one scale for
every monitor).

Usage: exe_resources.py ZIBBER_EXE COMMITTED_ICO PROJECT_VERSION
"""
import os
import shutil
import struct
import subprocess
import sys
import tempfile
import xml.etree.ElementTree as ET

# 16, 32, 48 and 256 at 100 %; the small and large icons at 125 % and 150 %;
# the shell's medium views.
WINDOWS_ICON_SIDES = {16, 20, 24, 32, 40, 48, 64, 96, 256}

SUPPORTED_OS = {
    "{35138b9a-5d96-4fbd-8e2d-a2440225f93a}": "Windows 7",
    "{4a2f28e3-53b9-4441-ba9c-d69d4a4a6e38}": "Windows 8",
    "{1f676c76-80e1-4239-95bb-83d0f6d0da78}": "Windows 8.1",
    "{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}": "Windows 10 and 11",
}

ASM_V1 = "{urn:schemas-microsoft-com:asm.v1}"
ASM_V3 = "{urn:schemas-microsoft-com:asm.v3}"
COMPAT = "{urn:schemas-microsoft-com:compatibility.v1}"
SETTINGS_2005 = "{http://schemas.microsoft.com/SMI/2005/WindowsSettings}"
SETTINGS_2016 = "{http://schemas.microsoft.com/SMI/2016/WindowsSettings}"

failures = []


def fail(text):
    failures.append(text)
    print("FAIL: " + text)


def extract(exe, out, *args):
    """Writes one resource of exe to out; False when there is none."""
    r = subprocess.run(["wrestool", "-x", *args, "-o", out, exe], capture_output=True)
    return r.returncode == 0 and os.path.exists(out) and os.path.getsize(out) > 0


def ico_sides(data):
    """The sides of the images an icon file lists (0 in a byte means 256)."""
    _, kind, count = struct.unpack_from("<HHH", data, 0)
    if kind != 1:
        return []
    return [(data[6 + 16 * i] or 256) for i in range(count)]


def check_icon(exe, ico, work):
    committed = open(ico, "rb").read()
    sides = ico_sides(committed)
    missing = sorted(WINDOWS_ICON_SIDES - set(sides))
    if missing:
        fail(f"{ico} lacks the sides {missing}")
    group = os.path.join(work, "group.ico")
    if not extract(exe, group, "-t", "14", "-n", "1"):
        fail("no icon group 1")
        return
    listing = subprocess.run(["wrestool", "-l", "-t", "3", exe], capture_output=True, text=True).stdout
    images = listing.count("type=icon")
    if images != len(sides):
        fail(f"{images} icon images, expected the {len(sides)} of {ico}")
    # The extracted file is the committed one, possibly followed by padding.
    got = open(group, "rb").read()
    if got[: len(committed)] != committed:
        fail(f"the icon in {exe} is not {ico}")
    elif got[len(committed):].strip(b"\0"):
        fail(f"the icon in {exe} has more images")


def version_nodes(data, at, end):
    """The nodes of a version resource from at to end: (key, value bytes,
    is text, children)."""
    nodes = []
    while at + 6 <= end:
        length, value_length, is_text = struct.unpack_from("<HHH", data, at)
        if length == 0:
            break
        node_end = min(at + length, end)
        k = at + 6
        key_end = k
        while key_end + 1 < node_end and data[key_end: key_end + 2] != b"\0\0":
            key_end += 2
        key = data[k:key_end].decode("utf-16-le")
        v = (key_end + 2 + 3) & ~3
        size = value_length * 2 if is_text else value_length
        value = data[v: v + size]
        children_at = (v + size + 3) & ~3
        nodes.append((key, value, is_text, version_nodes(data, children_at, node_end)))
        at = (node_end + 3) & ~3
    return nodes


def check_version(exe, version, work):
    raw = os.path.join(work, "version.bin")
    if not extract(exe, raw, "--raw", "-t", "16", "-n", "1"):
        fail("no version information")
        return
    data = open(raw, "rb").read()
    top = version_nodes(data, 0, len(data))
    if not top or top[0][0] != "VS_VERSION_INFO":
        fail("the version resource is not a VS_VERSION_INFO")
        return
    _, fixed, _, children = top[0]
    if len(fixed) < 52 or struct.unpack_from("<I", fixed, 0)[0] != 0xFEEF04BD:
        fail("the version resource has no fixed file information")
        return
    (_, _, file_ms, file_ls, product_ms, product_ls, _, flags, _, file_type, _, date_ms, date_ls) = struct.unpack_from(
        "<13I", fixed, 0)
    parts = [int(p) for p in version.split(".")] + [0] * 4
    want_ms, want_ls = parts[0] << 16 | parts[1], parts[2] << 16 | parts[3]
    for name, ms, ls in (("file", file_ms, file_ls), ("product", product_ms, product_ls)):
        if (ms, ls) != (want_ms, want_ls):
            got = f"{ms >> 16}.{ms & 0xFFFF}.{ls >> 16}.{ls & 0xFFFF}"
            fail(f"the fixed {name} version is {got}, the project's is {version}")
    if file_type != 1:
        fail(f"the file type is {file_type}, not an application (1)")
    if flags != 0:
        fail(f"file flags {flags:#x}: a release is no debug, patched or pre-release build")
    if date_ms or date_ls:
        fail("the fixed file information carries a date: two builds would differ")

    strings = {}
    for key, _, _, kids in children:
        if key == "StringFileInfo":
            for table_key, _, _, values in kids:
                if table_key.lower() == "040904b0":
                    strings = {k: v.decode("utf-16-le").rstrip("\0") for k, v, _, _ in values}
    if not strings:
        fail("no US English (040904B0) string table")
        return
    want = {
        "ProductName": lambda s: s == "Zibber",
        "FileDescription": lambda s: s.startswith("Zibber"),
        "FileVersion": lambda s: s == version,
        "ProductVersion": lambda s: s == version,
        "LegalCopyright": lambda s: s.startswith("Copyright ") and any(c.isdigit() for c in s),
        "OriginalFilename": lambda s: s == "zibber.exe",
        "InternalName": lambda s: s == "zibber",
        "CompanyName": lambda s: bool(s),
    }
    for key, ok in want.items():
        if key not in strings:
            fail(f"the version information has no {key}")
        elif not ok(strings[key]):
            fail(f"the version information's {key} is {strings[key]!r}")


def check_manifest(exe, version, work):
    raw = os.path.join(work, "manifest.xml")
    # 24 is RT_MANIFEST, 1 the manifest the loader reads for a program.
    if not extract(exe, raw, "--raw", "-t", "24", "-n", "1"):
        fail("no application manifest (resource 24, 1)")
        return
    try:
        root = ET.parse(raw).getroot()
    except ET.ParseError as e:
        fail(f"the manifest is not well-formed XML: {e}")
        return
    if root.tag != ASM_V1 + "assembly":
        fail(f"the manifest's root is {root.tag}")
    identity = root.find(ASM_V1 + "assemblyIdentity")
    if identity is None or identity.get("version") != version + ".0":
        fail(f"the manifest's identity does not carry the version {version}.0")

    levels = root.findall(f".//{ASM_V3}requestedExecutionLevel")
    if [(e.get("level"), e.get("uiAccess")) for e in levels] != [("asInvoker", "false")]:
        fail("the manifest does not ask to run as the invoker, once, without UI access")

    ids = {e.get("Id", "").lower() for e in root.findall(f".//{COMPAT}supportedOS")}
    for guid, name in SUPPORTED_OS.items():
        if guid not in ids:
            fail(f"the manifest does not name {name} as supported")

    aware = [e.text.strip().lower() for e in root.findall(f".//{SETTINGS_2005}dpiAware") if e.text]
    if aware != ["true"]:
        fail(f"the manifest's dpiAware is {aware}, not the system's awareness (true)")
    if root.findall(f".//{SETTINGS_2016}dpiAwareness"):
        fail("the manifest names a per-monitor awareness, which start-up does not take")


def main():
    if len(sys.argv) != 4:
        print("usage: exe_resources.py ZIBBER_EXE COMMITTED_ICO PROJECT_VERSION", file=sys.stderr)
        return 2
    exe, ico, version = sys.argv[1:]
    if shutil.which("wrestool") is None:
        print("FAIL: wrestool missing (scripts/setup.sh installs icoutils)")
        return 1
    for path in (exe, ico):
        if not os.path.isfile(path):
            print(f"FAIL: {path} does not exist")
            return 1
    with tempfile.TemporaryDirectory() as work:
        check_icon(exe, ico, work)
        check_version(exe, version, work)
        check_manifest(exe, version, work)
    if failures:
        return 1
    print("icon, version information and manifest as Windows wants them")
    return 0


if __name__ == "__main__":
    sys.exit(main())
