#!/usr/bin/env python3
"""Reads what the setup program's version record follows from its two packages, and checks
that they belong together.

    package_facts.py X64 X86
        prints ProductVersion as four numbers (1.2 is 1.2.0.0), UpgradeCode and Manufacturer,
        separated by ';' (for CMake); fails with one line naming the file and the cause.
        Two packages larger together than LARGEST_PAIR are refused before anything else.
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


def properties(path):
    """The Property table of the package at path (facts has seen that the file exists)."""
    if path.startswith("demo:"):
        _, version, upgrade, manufacturer = path.split(":", 3)
        return {"ProductVersion": version, "UpgradeCode": upgrade, "Manufacturer": manufacturer}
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
        for name in ("ProductVersion", "UpgradeCode"):
            if not table.get(name):
                raise Failure(f"{path}: no {name} in its Property table")
    a, b = tables[x64], tables[x86]
    for name in ("ProductVersion", "UpgradeCode"):
        if a[name] != b[name]:
            raise Failure(f"the packages disagree on {name}: {x64} has '{a[name]}', "
                          f"{x86} has '{b[name]}'")
    version = four_fields(a["ProductVersion"], x64)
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
