#!/usr/bin/env bash
# Signing, end to end, with a throw-away CA: scripts/ship.sh signs the setup program and
# verifies it; the signature verifies against that CA with osslsigncode, the signed file
# passes the PE check, one changed byte in an embedded package breaks the signature, and the
# unsigned packages it carries are warned of. Then packages: one the team signed is carried
# byte for byte and its signature still verifies once extracted, the other is signed by
# --sign-packages. Then the bad inputs: each stops the script with one line naming the file
# and the cause, and leaves nothing in the output folder.
#   signing.sh PACKAGES_DIR WORK_DIR
set -u
# shellcheck source=ship-harness.sh
. "$(dirname "$0")/ship-harness.sh"
ship_prologue "$1" "$2"
# shellcheck source=../../scripts/msi-property.sh
. "$root/scripts/msi-property.sh"
ca=$work/ca other=$work/other
{ make_certificates "$ca" && make_certificates "$other"; } || { echo "FAIL: no throw-away certificates"; exit 1; }

echo "1. signed and verified"
"$root/scripts/ship.sh" "$x64" "$x86" "$work/signed" --pkcs12 "$ca/signing.p12" \
  --password-file "$ca/password.txt" --ca "$ca/ca.pem" >"$work/ship.log" 2>&1
check "ship.sh signs, verifies and ships" 0 "$?"
exe=$work/signed/QvHalcyonSetup.exe
verify=$(osslsigncode verify -CAfile "$ca/ca.pem" -in "$exe" 2>&1)
echo "$verify" | grep -E '^(Signature verification|Number of verified)|Subject:' | sed 's/^/    /'
check "osslsigncode verifies it against the throw-away CA" "Signature verification: ok" \
  "$(grep -m 1 '^Signature verification' <<<"$verify")"
check "SHA-256 digests" "Message digest algorithm  : SHA256" "$(grep -m 1 '^Message digest algorithm' <<<"$verify")"
check "the SHA-256 file matches" ok "$(cd "$work/signed" && sha256sum -c --quiet QvHalcyonSetup.exe.sha256 && echo ok)"
check "the record of the unsigned build: another SHA-256, under the file's name" \
  "QvHalcyonSetup.exe yes" \
  "$(cut -d' ' -f3 "$work/signed/QvHalcyonSetup.exe.unsigned.sha256") $([ "$(cut -d' ' -f1 "$work/signed/QvHalcyonSetup.exe.unsigned.sha256")" != "$(cut -d' ' -f1 "$work/signed/QvHalcyonSetup.exe.sha256")" ] && echo yes)"
check "the unsigned packages it carries: one warning naming both and the prompt" 1 \
  "$(grep -c "^ship: warning: HalcyonDemoX64.msi and HalcyonDemoX86.msi are not signed: .*\"Publisher: Unknown\"" "$work/ship.log")"
/usr/bin/python3 "$root/tests/pe/check_pe.py" "$exe" "$x64" "$x86" >"$work/pe.log" 2>&1
check "the signed file passes the PE check" 0 "$?"
/usr/bin/python3 - "$exe" "$x64" "$work/tampered.exe" <<'PY'
import sys
exe, package, out = (open(sys.argv[1], "rb").read(), open(sys.argv[2], "rb").read(), sys.argv[3])
start = exe.find(package[:4096])
changed = bytearray(exe)
changed[start + len(package) // 2] ^= 0xFF
open(out, "wb").write(changed)
PY
check "one changed byte in package 129 breaks the signature" "Signature verification: failed" \
  "$(osslsigncode verify -CAfile "$ca/ca.pem" -in "$work/tampered.exe" 2>&1 | grep -m 1 '^Signature verification')"

echo "2. packages: one signed by the team, the other by --sign-packages"
# The team's x64 package, signed as their own pipeline would (another key of the same CA).
cp "$x64" "$work/team-x64.msi"
osslsigncode sign -pkcs12 "$ca/signing.p12" -readpass "$ca/password.txt" -h sha256 -n "Team" \
  -in "$work/team-x64.msi" -out "$work/team-signed-x64.msi" >/dev/null 2>&1
check "the team's package is signed" 0 "$?"
"$root/scripts/ship.sh" "$work/team-signed-x64.msi" "$x86" "$work/packages-signed" --sign-packages \
  --pkcs12 "$ca/signing.p12" --password-file "$ca/password.txt" --ca "$ca/ca.pem" >"$work/ship-packages.log" 2>&1
check "ship.sh --sign-packages ships" 0 "$?"
grep -F 'its signature verifies' "$work/ship-packages.log" | sed 's/^/    /'
check "no warning of unsigned packages" 0 "$(grep -c 'not signed' "$work/ship-packages.log")"
out=$work/packages-signed
check "the team's package is carried byte for byte" same \
  "$(cmp -s "$work/team-signed-x64.msi" "$out/QvHalcyonSetupENx64.msi" && echo same)"
check "the other package is now signed, with the given one's product code" "signed $(msi_property "$x86" ProductCode)" \
  "$(osslsigncode verify -CAfile "$ca/ca.pem" -in "$out/QvHalcyonSetupENx86.msi" >/dev/null 2>&1 && echo signed) $(msi_property "$out/QvHalcyonSetupENx86.msi" ProductCode)"
for resource in 129:x64 130:x86; do
  /usr/bin/python3 "$root/scripts/embedded_package.py" "$out/QvHalcyonSetup.exe" "${resource%:*}" "$work/kept-${resource#*:}.msi"
  check "the ${resource#*:} package extracted from the file is the one left beside it" same \
    "$(cmp -s "$work/kept-${resource#*:}.msi" "$out/QvHalcyonSetupEN${resource#*:}.msi" && echo same)"
  check "its signature verifies" "Signature verification: ok" \
    "$(osslsigncode verify -CAfile "$ca/ca.pem" -in "$work/kept-${resource#*:}.msi" 2>&1 | grep -m 1 '^Signature verification')"
done
# A package changed after the team signed it.
cp "$work/team-signed-x64.msi" "$work/changed-after-signing.msi"
/usr/bin/python3 - "$work/changed-after-signing.msi" <<'PY'
import sys
data = bytearray(open(sys.argv[1], "rb").read())
data[len(data) // 2] ^= 0xFF  # inside the embedded cabinet
open(sys.argv[1], "wb").write(data)
PY

# Another CA's package whose description says it has no signature.
osslsigncode sign -pkcs12 "$other/signing.p12" -readpass "$other/password.txt" -h sha256 -n "no signature" \
  -in "$x64" -out "$work/says-unsigned.msi" >/dev/null 2>&1
# An output folder that other users may write to.
mkdir -m 777 "$work/out-shared"

echo "3. bad input stops the script with one line and leaves nothing"
cp "$x64" "$work/x.msi"
msibuild "$work/x.msi" -q "UPDATE \`Property\` SET \`Value\`='1.2.x' WHERE \`Property\`='ProductVersion'"
cp "$x64" "$work/big.msi"
msibuild "$work/big.msi" -q "UPDATE \`Property\` SET \`Value\`='70000.0.0.0' WHERE \`Property\`='ProductVersion'"
cp "$x64" "$work/family.msi"
msibuild "$work/family.msi" -q "UPDATE \`Property\` SET \`Value\`='{B0D2C6E4-8A1F-4C3B-9E7D-5F6A4B3C2D99}' WHERE \`Property\`='UpgradeCode'"
cp "$x64" "$work/two.msi"
msibuild "$work/two.msi" -q "UPDATE \`Property\` SET \`Value\`='1.2' WHERE \`Property\`='ProductVersion'"
echo "wrong" >"$work/wrong.txt"
# Packages that cannot install from the cache alone, or that would reach the wrong machines.
cp "$x64" "$work/external.msi"
msibuild "$work/external.msi" -q "UPDATE \`Media\` SET \`Cabinet\`='payload.cab'"
cp "$x86" "$work/loose.msi"
msibuild "$work/loose.msi" -q "UPDATE \`File\` SET \`Attributes\`=8192"  # not compressed
cp "$x64" "$work/nocode.msi"
msibuild "$work/nocode.msi" -q "DELETE FROM \`Property\` WHERE \`Property\`='ProductCode'"
cp "$x86" "$work/arm.msi"
msibuild "$work/arm.msi" -s "Installation Database" Quenvar "Arm64;1033" "{7349D647-893A-B476-F8CE-0D43F9869BFB}"
# name | arguments after the output folder | what the line must say
while IFS='|' read -r name x64arg x86arg extra expected; do
  out=$work/out-$name
  # shellcheck disable=SC2086
  message=$("$root/scripts/ship.sh" "$x64arg" "$x86arg" "$out" $extra 2>&1)
  check_refused "$name" $? "$message" "$expected" "$out"
done <<ROWS
missing package|$work/none.msi|$x86||$work/none.msi: no such file
not a database|$root/packages/NotADatabase.msi|$x86||NotADatabase.msi: not a Windows Installer database
version with a letter|$work/x.msi|$work/x.msi||x.msi: ProductVersion '1.2.x' is not two to four dot-separated numbers
version too large|$work/big.msi|$work/big.msi||big.msi: ProductVersion '70000.0.0.0' has a part above 65535
versions differ|$x64|$work/two.msi||the packages disagree on ProductVersion: $x64 has '1.2.0.0', $work/two.msi has '1.2'
families differ|$work/family.msi|$x86||the packages disagree on UpgradeCode: $work/family.msi has '{B0D2C6E4-8A1F-4C3B-9E7D-5F6A4B3C2D99}', $x86 has '{B0D2C6E4-8A1F-4C3B-9E7D-5F6A4B3C2D10}'
external cabinet|$work/external.msi|$x86||external.msi: its files are in cabinet 'payload.cab' beside the package, which the setup program does not carry; embed the cabinet in the package (for WiX: EmbedCab="yes" on the media template)
file outside a cabinet|$x64|$work/loose.msi||loose.msi: file 'Payload' is not in a cabinet but meant to lie beside the package
no product code|$work/nocode.msi|$x86||nocode.msi: no ProductCode in its Property table
32-bit package in the x64 slot|$x86|$x86||HalcyonDemoX86.msi: the x64 package must name the x64 platform in its summary information's Template, not 'Intel'
another platform in the x86 slot|$x64|$work/arm.msi||arm.msi: the x86 package must name the Intel (or none) platform in its summary information's Template, not 'Arm64'
wrong password|$x64|$x86|--pkcs12 $ca/signing.p12 --password-file $work/wrong.txt|signing.p12: cannot be read with the password in $work/wrong.txt
expired certificate|$x64|$x86|--pkcs12 $ca/expired.p12 --password-file $ca/password.txt|expired.p12: the certificate has expired
package changed after it was signed|$work/changed-after-signing.msi|$x86|--pkcs12 $ca/signing.p12 --password-file $ca/password.txt --ca $ca/ca.pem|changed-after-signing.msi: the signature does not verify: the file changed after it was signed
a package that says it is unsigned|$work/says-unsigned.msi|$x86|--pkcs12 $ca/signing.p12 --password-file $ca/password.txt --ca $ca/ca.pem|says-unsigned.msi: the signature does not verify against $ca/ca.pem
signed package, another CA|$work/team-signed-x64.msi|$x86|--pkcs12 $ca/signing.p12 --password-file $ca/password.txt --ca $other/ca.pem --tsa-ca $ca/ca.pem|team-signed-x64.msi: the signature does not verify against $other/ca.pem
ROWS
message=$("$root/scripts/ship.sh" "$x64" "$x86" "$work/out-shared" 2>&1)
check_refused "an output folder that others may write to" $? "$message" \
  "$work/out-shared: other users may change what is in it (owner root, mode 777); give a folder of your own" "$work/out-shared"
"$root/scripts/ship.sh" "$x64" "$x86" "$work/out-no-key" --sign-packages >/dev/null 2>&1
check "--sign-packages without a key: wrong arguments" 2 "$?"

# A machine without the build tools: the first line names each, with its package and the
# command that installs them.
mkdir -p "$work/bare-path"
for tool in bash dirname realpath sed grep cat mktemp rm; do ln -sf "$(command -v "$tool")" "$work/bare-path/$tool"; done
message=$(PATH=$work/bare-path "$root/scripts/ship.sh" "$x64" "$x86" "$work/out-bare" 2>&1)
check "missing tools: stops" 1 "$?"
check "missing tools: one line naming each and the install command" \
  "ship: missing cmake (cmake), ninja (ninja-build), i686-w64-mingw32-g++-posix (g++-mingw-w64-i686-posix), i686-w64-mingw32-windres (binutils-mingw-w64-i686), msiinfo (msitools); $root/scripts/install-deps.sh --ship installs them" \
  "$message"
check "missing tools: nothing in the output folder" "" "$(ls -A "$work/out-bare" 2>/dev/null)"

# Configuring a build with such a package refuses it in the same words.
cmake -S "$root" -B "$work/configured" -G Ninja --toolchain "$root/cmake/mingw-i686.cmake" \
  -DCMAKE_BUILD_TYPE=MinSizeRel -DHALCYON_PACKAGE_X64="$work/external.msi" -DHALCYON_PACKAGE_X86="$x86" \
  >"$work/configure.log" 2>&1
check "configuring with an external cabinet fails" 1 "$?"
check "configuring says why" 1 \
  "$(tr -s ' \n' ' ' <"$work/configure.log" | grep -cF "external.msi: its files are in cabinet 'payload.cab' beside the package")"
check "configuring leaves nothing to build" no "$([ -e "$work/configured/build.ninja" ] && echo yes || echo no)"

finish signing
