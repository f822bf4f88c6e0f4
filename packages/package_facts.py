#!/usr/bin/env python3
"""Reads what the setup program's version record follows from its two packages, and checks
that they belong together.

    package_facts.py X64 X86
        prints ProductVersion as four numbers (1.2 is 1.2.0.0), UpgradeCode and Manufacturer,
        separated by ';' (for CMake); fails with one line naming the file and the cause.
        Two packages larger together than LARGEST_PAIR are refused before anything else; a
        package without ProductCode, one whose Template names another platform than its slot
        (x64; Intel or none) and one whose files are not all in cabinets stored inside it are
        refused too.
    package_facts.py --largest-pair
        prints LARGEST_PAIR in bytes.
    package_facts.py --version TEXT
        prints TEXT as four numbers, or fails.
A package is a path, or demo:VERSION:UPGRADECODE:MANUFACTURER for a demo package that is
built later from those values.
"""
import os
import subprocess
import sys


# The setup program is a 32-bit image with both packages inside, and Windows maps an image
# whole, in one piece, into the 2 GB of addresses of a 32-bit process, beside the system DLLs,
# the heaps and what Windows Installer needs in the process. Measured under Wine (WoW64 and
# pure 32-bit): a pair of 1,029,911,552 bytes (an image of 1,030,283,264) starts and installs,
# one of 1,070,092,288 bytes (an image of 1,070,465,024) does not start ("Not enough memory").
# 768 MiB keeps a fifth below the largest pair seen to work, for what other software loads
# into the process on a real machine.
LARGEST_PAIR = 768 << 20


class Failure(Exception):
    pass


def check_sizes(x64, x86):
    """Refuses a pair that a 32-bit setup program cannot carry. A demo package is built
    later, at 8.7 MB, and counts as nothing here."""
    sizes = [0 if path.startswith("demo:") else os.path.getsize(path) for path in (x64, x86)]
    if sum(sizes) > LARGEST_PAIR:
        raise Failure(f"{x64} ({sizes[0]:,} bytes) and {x86} ({sizes[1]:,} bytes) are "
                      f"{sum(sizes):,} bytes together, above the {LARGEST_PAIR:,} bytes ({LARGEST_PAIR >> 20} MiB) "
                      "that a 32-bit setup program can carry and still start")


def four_fields(text, where):
    """'1.2' -> (1, 2, 0, 0); two to four dot-separated numbers of at most 65535."""
    parts = text.split(".")
    if not 2 <= len(parts) <= 4 or not all(p.isdigit() for p in parts):
        raise Failure(f"{where}: ProductVersion '{text}' is not two to four dot-separated numbers")
    numbers = [int(p) for p in parts]
    if any(n > 65535 for n in numbers):
        raise Failure(f"{where}: ProductVersion '{text}' has a part above 65535, which a "
                      "version record cannot hold")
    return tuple(numbers + [0] * (4 - len(numbers)))


def export(path, table):
    """The rows of a table of the package at path as dictionaries by column name; no rows
    when the package has no such table."""
    result = subprocess.run(["msiinfo", "export", path, table], capture_output=True, text=True)
    if result.returncode != 0:
        return []
    lines = result.stdout.replace("\r", "").splitlines()
    columns = lines[0].split("\t") if lines else []
    return [dict(zip(columns, line.split("\t"))) for line in lines[3:]]


def summary(path):
    """The summary information of the package at path, by the names msiinfo prints."""
    result = subprocess.run(["msiinfo", "suminfo", path], capture_output=True, text=True)
    fields = {}
    for line in result.stdout.splitlines():
        name, _, value = line.partition(": ")
        fields[name] = value
    return fields


# Bits of the summary information's word count (source type) and of a file's attributes.
SOURCE_COMPRESSED = 0x2
FILE_NONCOMPRESSED = 0x2000
FILE_COMPRESSED = 0x4000
EMBED_HINT = "embed the cabinet in the package (for WiX: EmbedCab=\"yes\" on the media template)"


def check_installs_alone(path, info):
    """The setup program carries the package alone: every file must be in a cabinet stored
    inside it, or Windows Installer looks for the rest beside the package in the cache."""
    source = info.get("Source", "0").split(" ")[0]
    compressed_by_default = int(source) & SOURCE_COMPRESSED if source.isdigit() else 0
    media = sorted(export(path, "Media"), key=lambda row: int(row.get("LastSequence") or 0))
    for row in media:
        cabinet = row.get("Cabinet", "")
        if cabinet and not cabinet.startswith("#"):
            raise Failure(f"{path}: its files are in cabinet '{cabinet}' beside the package, which "
                          f"the setup program does not carry; {EMBED_HINT}")
    for row in export(path, "File"):
        attributes = int(row.get("Attributes") or 0)
        compressed = (attributes & FILE_COMPRESSED or
                      (compressed_by_default and not attributes & FILE_NONCOMPRESSED))
        sequence = int(row.get("Sequence") or 0)
        disk = next((m for m in media if int(m.get("LastSequence") or 0) >= sequence), None)
        if not compressed or disk is None or not disk.get("Cabinet"):
            raise Failure(f"{path}: file '{row.get('File')}' is not in a cabinet but meant to lie "
                          f"beside the package, which the setup program does not carry; compress "
                          f"it into a cabinet and {EMBED_HINT}")


# The platform a package's Template must name for each slot of the setup program.
SLOT_PLATFORMS = {"x64": ("x64", "AMD64"), "x86": ("Intel", "")}


def check_platform(path, slot, info):
    platform = info.get("Template", "").partition(";")[0]
    if platform not in SLOT_PLATFORMS[slot]:
        wanted = "x64" if slot == "x64" else "Intel (or none)"
        raise Failure(f"{path}: the {slot} package must name the {wanted} platform in its "
                      f"summary information's Template, not '{platform}'")


def properties(path):
    """The Property table of the package at path (facts has seen that the file exists)."""
    if path.startswith("demo:"):
        _, version, upgrade, manufacturer = path.split(":", 3)
        return {"ProductCode": "demo", "ProductVersion": version, "UpgradeCode": upgrade,
                "Manufacturer": manufacturer}
    result = subprocess.run(["msiinfo", "export", path, "Property"], capture_output=True,
                            text=True)
    if result.returncode != 0:
        raise Failure(f"{path}: not a Windows Installer database (msiinfo cannot open it)")
    table = {}
    for line in result.stdout.replace("\r", "").splitlines()[3:]:
        name, _, value = line.partition("\t")
        table[name] = value
    return table


def facts(x64, x86):
    for path in (x64, x86):
        if not path.startswith("demo:") and not os.path.isfile(path):
            raise Failure(f"{path}: no such file")
    check_sizes(x64, x86)
    tables = {path: properties(path) for path in (x64, x86)}
    for path, table in tables.items():
        for name in ("ProductCode", "ProductVersion", "UpgradeCode"):
            if not table.get(name):
                raise Failure(f"{path}: no {name} in its Property table")
    a, b = tables[x64], tables[x86]
    for name in ("ProductVersion", "UpgradeCode"):
        if a[name] != b[name]:
            raise Failure(f"the packages disagree on {name}: {x64} has '{a[name]}', "
                          f"{x86} has '{b[name]}'")
    version = four_fields(a["ProductVersion"], x64)
    for slot, path in (("x64", x64), ("x86", x86)):
        if not path.startswith("demo:"):
            info = summary(path)
            check_platform(path, slot, info)
            check_installs_alone(path, info)
    return version, a["UpgradeCode"], a.get("Manufacturer", "")


def main(argv):
    try:
        if len(argv) == 2 and argv[1] == "--largest-pair":
            print(LARGEST_PAIR)
        elif len(argv) == 3 and argv[1] == "--version":
            print(".".join(map(str, four_fields(argv[2], "version"))))
        elif len(argv) == 3:
            version, upgrade, manufacturer = facts(argv[1], argv[2])
            print(f"{'.'.join(map(str, version))};{upgrade};{manufacturer}")
        else:
            print(__doc__, file=sys.stderr)
            return 2
    except Failure as failure:
        print(failure, file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
