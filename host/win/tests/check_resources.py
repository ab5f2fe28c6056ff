#!/usr/bin/python3
"""Reads the resources of a Windows executable and checks them against what vellix.exe must carry:
icon group 101, the version block and the manifest's settings. Exit status 0 when all match."""

import sys
import xml.etree.ElementTree as ET

import pefile

EXPECTED_VERSION = (2, 0, 5, 26)
EXPECTED_STRINGS = {
    "FileDescription": "Zeloraサーバー",
    "FileVersion": "2.0.5+26",
    "InternalName": "vellix",
    "OriginalFilename": "vellix.exe",
    "ProductName": "Zeloraサーバー",
    "ProductVersion": "2.0.5+26",
}
WIN10_ID = "{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}"
RT_ICON = pefile.RESOURCE_TYPE["RT_ICON"]
RT_GROUP_ICON = pefile.RESOURCE_TYPE["RT_GROUP_ICON"]
RT_MANIFEST = pefile.RESOURCE_TYPE["RT_MANIFEST"]

passed = 0
failed = 0


def check(ok, what):
    global passed, failed
    if ok:
        passed += 1
    else:
        failed += 1
        print(f"FAIL {what}")


def resources(pe, type_id):
    """{resource id: [data of each language]} for one resource type."""
    found = {}
    directory = getattr(pe, "DIRECTORY_ENTRY_RESOURCE", None)
    for entry in directory.entries if directory else []:
        if entry.id != type_id:
            continue
        for res in entry.directory.entries:
            for lang in res.directory.entries:
                rva, size = lang.data.struct.OffsetToData, lang.data.struct.Size
                found.setdefault(res.id, []).append(pe.get_data(rva, size))
    return found


def check_icons(pe):
    groups = resources(pe, RT_GROUP_ICON)
    icons = resources(pe, RT_ICON)
    check(101 in groups, f"icon group 101 present (groups: {sorted(k for k in groups if k is not None)})")
    if 101 not in groups:
        return
    data = groups[101][0]
    reserved, kind, count = int.from_bytes(data[0:2], "little"), int.from_bytes(data[2:4], "little"), int.from_bytes(data[4:6], "little")
    check(reserved == 0 and kind == 1, "icon group header")
    check(count >= 1, "icon group lists at least one image")
    sizes = set()
    for i in range(count):
        entry = data[6 + 14 * i: 6 + 14 * (i + 1)]
        width = entry[0] or 256
        icon_id = int.from_bytes(entry[12:14], "little")
        sizes.add(width)
        check(icon_id in icons, f"icon image {icon_id} ({width} px) present")
    for size in (16, 32, 48, 256):
        check(size in sizes, f"icon group has a {size} px image (has {sorted(sizes)})")


def check_version(pe):
    fixed = getattr(pe, "VS_FIXEDFILEINFO", None)
    check(bool(fixed), "version block present")
    if not fixed:
        return
    info = fixed[0]
    file_version = (info.FileVersionMS >> 16, info.FileVersionMS & 0xFFFF, info.FileVersionLS >> 16, info.FileVersionLS & 0xFFFF)
    product_version = (info.ProductVersionMS >> 16, info.ProductVersionMS & 0xFFFF, info.ProductVersionLS >> 16, info.ProductVersionLS & 0xFFFF)
    check(file_version == EXPECTED_VERSION, f"file version {file_version}")
    check(product_version == EXPECTED_VERSION, f"product version {product_version}")

    strings = {}
    for file_info in getattr(pe, "FileInfo", []):
        for item in file_info:
            for table in getattr(item, "StringTable", []):
                for key, value in table.entries.items():
                    strings[key.decode("utf-8")] = value.decode("utf-8")
    for key, expected in EXPECTED_STRINGS.items():
        actual = strings.get(key)
        check(actual == expected, f"{key} is {expected!r} (found {actual!r})")


def check_manifest(pe):
    manifests = resources(pe, RT_MANIFEST)
    check(1 in manifests, "manifest resource 1 present")
    if 1 not in manifests:
        return
    try:
        root = ET.fromstring(manifests[1][0])
    except ET.ParseError as error:
        check(False, f"manifest parses: {error}")
        return
    def local(tag):
        return tag.rsplit("}", 1)[-1]
    levels = [e.get("level") for e in root.iter() if local(e.tag) == "requestedExecutionLevel"]
    check(levels == ["asInvoker"], f"execution level asInvoker (found {levels})")
    awareness = [e.text.strip() for e in root.iter() if local(e.tag) == "dpiAwareness" and e.text]
    check(awareness == ["PerMonitorV2"], f"DPI awareness PerMonitorV2 (found {awareness})")
    oses = [e.get("Id", "").lower() for e in root.iter() if local(e.tag) == "supportedOS"]
    check(WIN10_ID in oses, f"Windows 10 and later declared (found {oses})")


def main():
    if len(sys.argv) != 2:
        print("usage: check_resources.py <executable>")
        return 2
    pe = pefile.PE(sys.argv[1])
    check_icons(pe)
    check_version(pe)
    check_manifest(pe)
    print(f"{passed} passed, {failed} failed")
    return 0 if failed == 0 else 1


if __name__ == "__main__":
    sys.exit(main())
