#!/usr/bin/env bash
# The try command (scripts/try.sh) with fixture packages that are not the demo product: a
# setup program carrying version 2.0 of the family, tried with the older 1.0.4 packages
# installed first, is installed on both Windows with the upgrade question answered; one
# carrying packages whose install fails is reported as not installed, with Windows
# Installer's log, and the command fails.
# A setup program whose packages are not databases (no ProductCode) is refused before any
# Windows runs, and so is a run without the display it is told to use.
#   try-command.sh SETUP_NEWER SETUP_FAILING SETUP_NOT_A_DATABASE PACKAGES_DIR WORK_DIR
set -u
root=$(cd "$(dirname "$0")/../.." && pwd)
newer=$1
failing=$2
not_a_database=$3
packages=$4
work=$5
here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=../checks.sh
. "$here/../checks.sh"
rm -rf "$work"
mkdir -p "$work"
# shellcheck source=../../scripts/msi-property.sh
. "$root/scripts/msi-property.sh"
question='box: The installer has detected that an older version of the program is installed on this machine.'
# A product code as Windows Installer writes it, not read by the command's own function.
guid='\{[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}\}'

echo "1. version 2.0 over 1.0.4"
"$root/scripts/try.sh" "$newer" --older "$packages/HalcyonOlder.msi" --older "$packages/HalcyonOlderX86.msi" \
  "$work/newer" >"$work/newer.log" 2>&1
check "exit code 0" 0 "$?"
sed 's/^/    /' "$work/newer.log" | cut -c1-170
log=$(cat "$work/newer.log")
check "64-bit Windows: the x64 package's product installed" 1 \
  "$(grep -cF "product $(msi_property "$packages/HalcyonNewer.msi" ProductCode) (the x64 package's ProductCode) installed: yes" <<<"$log")"
check "32-bit Windows: the x86 package's product installed" 1 \
  "$(grep -cF "product $(msi_property "$packages/HalcyonNewerX86.msi" ProductCode) (the x86 package's ProductCode) installed: yes" <<<"$log")"
check "each line names a product code" 2 \
  "$(grep -cE "product $guid \(the x(64|86) package's ProductCode\) installed: yes" <<<"$log")"
check "the x64 older version goes to 64-bit Windows only" 1 \
  "$(grep -c 'older version: HalcyonOlder.msi is for x64, not this Windows' <<<"$log")"
check "the upgrade question on both" 2 "$(grep -cF "$question" <<<"$log")"
check "the old folder passed on both" 2 \
  "$(grep -cF 'OLDINSTALLATIONPATH="C:\Program Files\Quenvar Halcyon 1.0\"' <<<"$log")"
check "the kept package is the embedded one on both" 2 "$(grep -c 'bytes, equal to the embedded' <<<"$log")"
# What each first picture shows: the only thing on the screen is the window it was taken for,
# the box captioned as the product, where that window lay.
for kind in wow64 win32; do
  picture=$work/newer/$kind-screen-1
  check "$kind: the first picture is the box captioned as the product, alone on the screen" \
    "$(sed -n 's/^Quenvar Halcyon\t//p' "$picture.txt" 2>/dev/null)" \
    "$(convert "$picture.png" -trim -format '%wx%h%X%Y' info: 2>/dev/null)"
  check "$kind: that box is as large as a question with two buttons" yes \
    "$(sed -n 's/^Quenvar Halcyon\t\([0-9]*\)x\([0-9]*\)+.*/\1 \2/p' "$picture.txt" 2>/dev/null |
       awk '$1 >= 200 && $2 >= 80 { print "yes" }')"
done
check "the last line says so" "try: installed on 64-bit and 32-bit Windows; pictures and logs in $work/newer" \
  "$(tail -n 1 <<<"$log")"

echo "2. packages whose install fails"
"$root/scripts/try.sh" "$failing" "$work/failing" >"$work/failing.log" 2>&1
check "exit code 1" 1 "$?"
sed 's/^/    /' "$work/failing.log" | cut -c1-170
log=$(cat "$work/failing.log")
check "not installed on either" 2 "$(grep -c "ProductCode) installed: no" <<<"$log")"
check "Windows Installer's own box, seen on both" 2 "$(grep -c 'box: Quenvar Halcyon fails on purpose.' <<<"$log")"
check "Windows Installer's log on both" 2 "$(grep -c "Windows Installer's log of the same install" <<<"$log")"
check "the log names the failing action" 2 "$(grep -c 'Action ended .*: FailOnPurpose. Return value' <<<"$log")"
check "the last line says so" "try: not installed on 64-bit Windows, 32-bit Windows; pictures and logs in $work/failing" \
  "$(tail -n 1 <<<"$log")"

echo "3. packages that are not databases"
"$root/scripts/try.sh" "$not_a_database" "$work/not-a-database" >"$work/not-a-database.log" 2>&1
check "exit code 1" 1 "$?"
check "refused in one line, before any Windows runs" \
  "try: $not_a_database: package 129 has no ProductCode (is it a Windows Installer package?)" \
  "$(cat "$work/not-a-database.log")"

echo "4. what trying needs, checked first"
QV_TESTBED_DISPLAY=:97 "$root/scripts/try.sh" "$newer" "$work/no-display" >"$work/no-display.log" 2>&1
check "exit code 1" 1 "$?"
check "a display that does not answer is named, with the command that installs the rest" 1 \
  "$(grep -c '^try: missing the display :97 (QV_TESTBED_DISPLAY); scripts/install-deps.sh --try installs what can be installed$' "$work/no-display.log")"
check "nothing ran" "" "$(ls "$work/no-display" 2>/dev/null)"
mkdir -m 777 "$work/shared"
message=$("$root/scripts/try.sh" "$newer" "$work/shared" 2>&1)
check "a folder others may write to is refused" \
  "1 try: $work/shared: other users may change what is in it (owner root, mode 777); give a folder of your own" \
  "$? $message"

finish "try command"
