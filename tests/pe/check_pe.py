#!/usr/bin/python3
"""Checks a setup program as a file: a GUI executable for the expected machine whose
resources hold the two packages (compared byte for byte with the files the build embedded),
a version record that follows the packages' ProductVersion, the icon group and the manifest;
whose import table names only known system DLLs; and that carries the hardening a reviewer
looks for first (dynamic base, NX compatible, relocations, no delay imports, and on x64
high-entropy addresses). Reads the file with pefile.

    check_pe.py EXE PACKAGE_X64 PACKAGE_X86
"""
import os
import struct
import sys

import pefile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "packages"))
import package_facts  # noqa: E402

KNOWN_SYSTEM_DLLS = {"kernel32.dll", "user32.dll", "ole32.dll", "oleaut32.dll", "msvcrt.dll",
                     "advapi32.dll", "gdi32.dll", "shell32.dll"}
RT_ICON, RT_GROUP_ICON, RT_VERSION, RT_MANIFEST = 3, 14, 16, 24
ICON_SIZES = [16, 24, 32, 48, 256]  # what Explorer shows in its views, from small to extra large
MACHINES = {0x14C: ("i386", 0x10B), 0x8664: ("x86-64", 0x20B)}
COMPARE_PIECE = 1 << 20
failures = []


def check(condition, message):
    if not condition:
        failures.append(message)


def load(exe):
    """Only the headers, the imports and the resources: a full parse of an image with large
    packages takes minutes and gigabytes."""
    pe = pefile.PE(exe, fast_load=True)
    pe.parse_data_directories(directories=[pefile.DIRECTORY_ENTRY["IMAGE_DIRECTORY_ENTRY_IMPORT"],
                                           pefile.DIRECTORY_ENTRY["IMAGE_DIRECTORY_ENTRY_RESOURCE"]])
    return pe


def resources(pe):
    """{(type, name): [(file offset, size) per language]}; names are ints or strings. Only
    where the data lie: a package is hundreds of megabytes, read in pieces when compared."""
    found = {}
    if not hasattr(pe, "DIRECTORY_ENTRY_RESOURCE"):
        return found

    def key(entry):
        return str(entry.name) if entry.name is not None else entry.id

    for rtype in pe.DIRECTORY_ENTRY_RESOURCE.entries:
        for rname in rtype.directory.entries:
            for language in rname.directory.entries:
                data = language.data.struct
                found.setdefault((key(rtype), key(rname)), []).append(
                    (pe.get_offset_from_rva(data.OffsetToData), data.Size))
    return found


def read_at(path, offset, size):
    with open(path, "rb") as f:
        f.seek(offset)
        return f.read(size)


def same_bytes(exe, where, path):
    """Whether the size bytes at offset in exe are the file at path, compared a piece at a
    time: neither is held in memory whole."""
    offset, size = where
    if os.path.getsize(path) != size:
        return False
    with open(exe, "rb") as a, open(path, "rb") as b:
        a.seek(offset)
        while size > 0:
            piece = min(size, COMPARE_PIECE)
            if a.read(piece) != b.read(piece):
                return False
            size -= piece
    return True


def version_strings(pe):
    strings = {}
    for info in getattr(pe, "FileInfo", []):
        for entry in info:
            for table in getattr(entry, "StringTable", []):
                strings.update({k.decode(): v.decode() for k, v in table.entries.items()})
    return strings


def icon_group_sizes(exe, found, group):
    """The sides of the images an icon group names, each image present; a 256-pixel image must
    be PNG-compressed (a DIB that large bloats the file and old Explorers mis-scale it)."""
    data = read_at(exe, *found[group][0])
    _, kind, count = struct.unpack_from("<HHH", data)
    sizes = []
    for i in range(count):
        width, height, _, _, _, bits, size, rid = struct.unpack_from("<BBBBHHIH", data, 6 + 14 * i)
        side = width or 256
        where = found.get((RT_ICON, rid))
        image = read_at(exe, *where[0]) if where else b""
        if kind != 1 or width != height or len(image) != size or (side == 256) != image.startswith(b"\x89PNG"):
            return [f"bad entry {i}"]
        sizes.append(side)
    return sizes


def main(exe, package_x64, package_x86):
    pe = load(exe)
    machine, magic = MACHINES.get(pe.FILE_HEADER.Machine, (f"{pe.FILE_HEADER.Machine:#x}", None))
    optional = pe.OPTIONAL_HEADER
    check(magic is not None, f"machine {machine}, neither i386 nor x86-64")
    check(optional.Magic == magic, f"optional header magic {optional.Magic:#x} for {machine}")
    check(optional.Subsystem == 2, f"subsystem {optional.Subsystem}, not the Windows GUI")
    check(optional.FileAlignment == optional.SectionAlignment == 0x1000,
          f"file alignment {optional.FileAlignment:#x}, section alignment "
          f"{optional.SectionAlignment:#x}: the image cannot be mapped as it is")

    flags = optional.DllCharacteristics
    check(flags & 0x40, "not DYNAMIC_BASE: the image cannot be placed at a random address")
    check(flags & 0x100, "not NX_COMPAT: data pages would be executable")
    check(flags & 0x8000, "not TERMINAL_SERVER_AWARE")
    subsystem = (optional.MajorSubsystemVersion, optional.MinorSubsystemVersion)
    check(subsystem >= (6, 0), f"subsystem version {subsystem[0]}.{subsystem[1]}, below 6.0: Windows "
          "would not end the process when its heap is found corrupt")
    if machine == "x86-64":
        check(flags & 0x20, "not HIGH_ENTROPY_VA on x64")
    relocations = optional.DATA_DIRECTORY[5]
    check(relocations.Size > 0 and not pe.FILE_HEADER.Characteristics & 0x1,
          "no relocations: the loader cannot move the image")
    check(optional.DATA_DIRECTORY[13].Size == 0, "delay imports present")

    imports = [entry.dll.decode().lower() for entry in getattr(pe, "DIRECTORY_ENTRY_IMPORT", [])]
    for name in imports:
        check(name in KNOWN_SYSTEM_DLLS, f"imports {name}, which is not a known system DLL")
    for forbidden in ("msi.dll", "shfolder.dll"):
        check(forbidden not in imports, f"imports {forbidden} directly")

    found = resources(pe)
    for rid, path in ((129, package_x64), (130, package_x86)):
        blobs = found.get(("MSI", rid), [])
        check(len(blobs) == 1, f"MSI {rid}: {len(blobs)} resources")
        check(blobs and same_bytes(exe, blobs[0], path), f"MSI {rid} differs from {path}")
        check(read_at(path, 0, 8) == bytes.fromhex("D0CF11E0A1B11AE1"), f"{path} is not a compound file")

    groups = [key for key in found if key[0] == RT_GROUP_ICON]
    check(len(groups) == 1, f"{len(groups)} icon groups")
    icon_sizes = icon_group_sizes(exe, found, groups[0]) if groups else []
    check(sorted(icon_sizes) == ICON_SIZES, f"icon sizes {icon_sizes}, not {ICON_SIZES}")

    try:
        version, _, _ = package_facts.facts(package_x64, package_x86)
    except package_facts.Failure as failure:
        check(False, str(failure))
        version = (0, 0, 0, 0)
    text = ".".join(map(str, version))
    strings = version_strings(pe)
    for key, value in (("CompanyName", "Quenvar"), ("FileDescription", "Quenvar Halcyon"),
                       ("ProductName", "Quenvar Halcyon"), ("FileVersion", text),
                       ("ProductVersion", text)):
        check(strings.get(key) == value, f"version record: {key} is {strings.get(key)!r}, not {value!r}")
    fixed = getattr(pe, "VS_FIXEDFILEINFO", [None])[0]
    check(fixed is not None, "no fixed version information")
    if fixed is not None:
        ms, ls = (version[0] << 16) | version[1], (version[2] << 16) | version[3]
        check((fixed.FileVersionMS, fixed.FileVersionLS) == (ms, ls), f"file version is not {text}")
        check((fixed.ProductVersionMS, fixed.ProductVersionLS) == (ms, ls),
              f"product version is not {text}")

    where = found.get((RT_MANIFEST, 1))
    manifest = (read_at(exe, *where[0]) if where else b"").decode("utf-8", "replace")
    check('level="asInvoker"' in manifest, "manifest: not asInvoker")
    check(">true</dpiAware>" in manifest, "manifest: not DPI-aware")
    check("{e2011457-1546-43c5-a5fe-008deee3d3f0}" in manifest, "manifest: Vista not supported")
    check("{35138b9a-5d96-4fbd-8e2d-a2440225f93a}" in manifest, "manifest: Windows 7 not supported")
    # Every name from the system fits the narrow strings where Windows honours it.
    check('<activeCodePage xmlns="http://schemas.microsoft.com/SMI/2019/WindowsSettings">UTF-8'
          '</activeCodePage>' in manifest, "manifest: the active code page is not UTF-8")

    if failures:
        for failure in failures:
            print("FAIL:", failure)
        return 1
    print(f"{exe}: {machine} GUI, dynamic base, NX compatible, terminal-server aware, relocated, "
          f"no delay imports; "
          f"imports {', '.join(imports)}; MSI 129 and 130 equal to the embedded packages; "
          f"version {text} as the packages; icons of {', '.join(map(str, ICON_SIZES))} pixels "
          f"(256 as PNG); manifest as required (asInvoker, DPI-aware, Vista and 7, UTF-8 code page)")
    return 0


if __name__ == "__main__":
    if len(sys.argv) != 4:
        sys.exit(__doc__)
    sys.exit(main(*sys.argv[1:4]))
