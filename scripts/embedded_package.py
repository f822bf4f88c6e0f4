#!/usr/bin/python3
"""Writes a package the setup program carries to a file: resource MSI 129 (the x64 package)
or 130 (the x86 package), as the program itself would extract it.

    embedded_package.py SETUP.exe 129|130 OUT.msi
"""
import sys

import pefile


def main():
    if len(sys.argv) != 4 or sys.argv[2] not in ("129", "130"):
        sys.exit("usage: embedded_package.py SETUP.exe 129|130 OUT.msi")
    exe = pefile.PE(sys.argv[1], fast_load=True)
    exe.parse_data_directories([pefile.DIRECTORY_ENTRY["IMAGE_DIRECTORY_ENTRY_RESOURCE"]])
    wanted = int(sys.argv[2])
    root = getattr(exe, "DIRECTORY_ENTRY_RESOURCE", None)
    for kind in root.entries if root else []:
        if str(kind.name or "") != "MSI":
            continue
        for entry in kind.directory.entries:
            if entry.id == wanted:
                data = entry.directory.entries[0].data.struct
                with open(sys.argv[3], "wb") as f:
                    f.write(exe.get_data(data.OffsetToData, data.Size))
                return 0
    sys.exit(f"{sys.argv[1]}: no MSI resource {wanted}")


if __name__ == "__main__":
    sys.exit(main())
