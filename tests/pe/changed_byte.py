#!/usr/bin/python3
"""The PE check must see one changed byte in an embedded package, wherever it lies: a copy of
the executable with the last byte of MSI 129, and one with the first byte of MSI 130,
changed, must each fail the check naming that resource; the unchanged file passes.

    changed_byte.py EXE PACKAGE_X64 PACKAGE_X86 WORK_DIR
"""
import os
import shutil
import subprocess
import sys

import check_pe

CHECK = os.path.join(os.path.dirname(os.path.abspath(__file__)), "check_pe.py")


def run_check(exe, x64, x86):
    result = subprocess.run([sys.executable, CHECK, exe, x64, x86], capture_output=True, text=True)
    return result.returncode, result.stdout


def main(exe, x64, x86, work):
    os.makedirs(work, exist_ok=True)
    failures = 0
    status, _ = run_check(exe, x64, x86)
    if status != 0:
        print("FAIL: the unchanged executable does not pass")
        failures += 1
    found = check_pe.resources(check_pe.load(exe))
    for rid, where in ((129, "last"), (130, "first")):
        offset, size = found[("MSI", rid)][0]
        at = offset + size - 1 if where == "last" else offset
        changed = os.path.join(work, f"changed-{rid}.exe")
        shutil.copyfile(exe, changed)
        with open(changed, "r+b") as f:
            f.seek(at)
            byte = f.read(1)[0]
            f.seek(at)
            f.write(bytes([byte ^ 0xFF]))
        status, out = run_check(changed, x64, x86)
        seen = status == 1 and f"MSI {rid} differs" in out
        print(f"  {'ok' if seen else 'FAIL'}: the {where} byte of MSI {rid} changed: "
              f"{out.strip().splitlines()[0] if out.strip() else status}")
        failures += 0 if seen else 1
        os.remove(changed)
    return 1 if failures else 0


if __name__ == "__main__":
    if len(sys.argv) != 5:
        sys.exit(__doc__)
    sys.exit(main(*sys.argv[1:5]))
