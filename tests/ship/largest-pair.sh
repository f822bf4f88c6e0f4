#!/usr/bin/env bash
# The largest pair of packages a 32-bit setup program can carry and still start: one byte
# above it, scripts/ship.sh and configuring a build both refuse the pair, before anything is
# built, with one message naming both files, their sizes and the limit. At the limit the size
# passes (and the files, sparse stand-ins that hold no database, are refused for that).
#   largest-pair.sh WORK_DIR
set -u
root=$(cd "$(dirname "$0")/../.." && pwd)
work=$1
rm -rf "$work"
mkdir -p "$work"
work=$(realpath "$work")
# shellcheck source=../checks.sh
. "$(dirname "$0")/../checks.sh"
with_commas() { /usr/bin/python3 -c "print(f'{$1:,}')"; }

limit=$(/usr/bin/python3 "$root/packages/package_facts.py" --largest-pair) || exit 1
half=$((limit / 2))
# Sparse: sizes of hundreds of megabytes that take no room on the disk.
truncate -s "$half" "$work/x64.msi"
truncate -s $((limit - half)) "$work/x86-at-limit.msi"
truncate -s $((limit - half + 1)) "$work/x86-above.msi"
x64=$work/x64.msi
over=$work/x86-above.msi

echo "1. scripts/ship.sh"
message=$("$root/scripts/ship.sh" "$x64" "$over" "$work/out-above" 2>&1)
check "one byte above the limit: stops" 1 "$?"
echo "    $message"
check "one line" 1 "$(wc -l <<<"$message")"
for part in "$x64 ($(with_commas "$half") bytes)" "$over ($(with_commas $((limit - half + 1))) bytes)" \
            "$(with_commas $((limit + 1))) bytes together" "above the $(with_commas "$limit") bytes"; do
  check "names: $part" 1 "$(grep -cF -- "$part" <<<"$message")"
done
check "nothing in the output folder" "" "$(ls -A "$work/out-above" 2>/dev/null)"
message=$("$root/scripts/ship.sh" "$x64" "$work/x86-at-limit.msi" "$work/out-at" 2>&1)
check "at the limit: the size passes, the stand-in is refused as no database" 1 \
  "$(grep -c "x64.msi: not a Windows Installer database" <<<"$message")"

echo "2. configuring a build"
build=$work/build
cmake -S "$root" -B "$build" -G Ninja --toolchain "$root/cmake/mingw-i686.cmake" \
  -DCMAKE_BUILD_TYPE=MinSizeRel -DHALCYON_PACKAGE_X64="$x64" -DHALCYON_PACKAGE_X86="$over" \
  >"$work/configure.log" 2>&1
check "one byte above the limit: configuring fails" 1 "$?"
# CMake wraps its messages: the words are compared, not the lines.
words=$(tr -s ' \n' ' ' <"$work/configure.log")
check "says why, naming the limit" 1 \
  "$(grep -cF "$(with_commas $((limit + 1))) bytes together, above the $(with_commas "$limit") bytes" <<<"$words")"
check "nothing to build" no "$([ -e "$build/build.ninja" ] && echo yes || echo no)"

finish "largest pair"
