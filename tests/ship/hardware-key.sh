#!/usr/bin/env bash
# Signing with a key that never leaves a PKCS#11 token, and checking a file signed
# elsewhere. The token is SoftHSM (a PKCS#11 token in software, Debian's softhsm2) with a
# throw-away key and certificate made here; scripts/ship.sh signs through it with the
# certificate given as a file, scripts/sign-exe.sh with the certificate read from the token,
# and each failure of the token's side stops ship.sh with one line and nothing in OUTDIR; the
# packages are signed through the token too (--sign-packages).
# Then an unsigned ship, signed by another key with a timestamp (from a throw-away timestamp
# server, as a signing service would): ship.sh --verify accepts it, by building it again and,
# on a machine without the compiler and CMake, by the record of the unsigned build; it refuses
# an unsigned file, a wrong CA, a timestamp whose root it is not given, a byte changed after
# signing and a byte changed before signing.
#   hardware-key.sh PACKAGES_DIR WORK_DIR
set -u
# shellcheck source=ship-harness.sh
. "$(dirname "$0")/ship-harness.sh"
ship_prologue "$1" "$2"
ship=$root/scripts/ship.sh
make_certificates "$work/ca" && make_certificates "$work/other" && make_timestamp_authority "$work/tsa" ||
  { echo "FAIL: no throw-away certificates"; exit 1; }
# A timestamp server of their own, on 127.0.0.1.
/usr/bin/python3 "$here/local_tsa.py" "$work/tsa" >"$work/tsa.url" 2>"$work/tsa.log" &
tsa_server=$!
trap 'kill "$tsa_server" 2>/dev/null' EXIT
for _ in $(seq 100); do [ -s "$work/tsa.url" ] && break; sleep 0.1; done
tsa=$(cat "$work/tsa.url")

# The token: its own store under WORK, a user PIN, the key and its certificate imported.
module=/usr/lib/softhsm/libsofthsm2.so
export SOFTHSM2_CONF=$work/softhsm2.conf
mkdir -p "$work/tokens"
printf 'directories.tokendir = %s\nobjectstore.backend = file\nlog.level = ERROR\n' "$work/tokens" >"$SOFTHSM2_CONF"
echo 2468 >"$work/pin.txt"
echo 1357 >"$work/wrong-pin.txt"
{
  softhsm2-util --init-token --free --label quenvar --pin 2468 --so-pin 97531 &&
    openssl pkcs8 -topk8 -nocrypt -in "$work/ca/signing.key" -out "$work/key.p8" &&
    softhsm2-util --import "$work/key.p8" --token quenvar --label release --id 01 --pin 2468 &&
    openssl x509 -in "$work/ca/signing.pem" -outform der -out "$work/signing.der" &&
    pkcs11-tool --module "$module" --token-label quenvar --login --pin 2468 \
      --write-object "$work/signing.der" --type cert --label release --id 01
} >"$work/token.log" 2>&1 || { echo "FAIL: no SoftHSM token (see $work/token.log)"; exit 1; }
rm -f "$work/key.p8"
key="pkcs11:token=quenvar;object=release;type=private"

echo "1. signed through the token"
"$ship" "$x64" "$x86" "$work/signed" --pkcs11-module "$module" --key "$key" --sign-packages \
  --cert "$work/ca/signing.pem" --password-file "$work/pin.txt" --ca "$work/ca/ca.pem" >"$work/ship.log" 2>&1
check "ship.sh signs the file and the packages through PKCS#11, verifies and ships" 0 "$?"
sed 's/^/    /' "$work/ship.log" | cut -c1-160
exe=$work/signed/QvHalcyonSetup.exe
check "the signature verifies against the throw-away CA" "Signature verification: ok" \
  "$(osslsigncode verify -CAfile "$work/ca/ca.pem" -in "$exe" 2>&1 | grep -m 1 '^Signature verification')"
check "the signer is the token's certificate" yes \
  "$(osslsigncode verify -CAfile "$work/ca/ca.pem" -in "$exe" 2>&1 | grep -q 'Subject: /CN=Quenvar Throw-away Signing' && echo yes)"
check "a signature without timestamp is warned of, in one line" 1 \
  "$(grep -c '^ship: warning: the signature has no timestamp' "$work/ship.log")"
check "the SHA-256 file matches" ok "$(cd "$work/signed" && sha256sum -c --quiet QvHalcyonSetup.exe.sha256 && echo ok)"
for package in QvHalcyonSetupENx64.msi QvHalcyonSetupENx86.msi; do
  check "$package: signed by the token's certificate" yes \
    "$(osslsigncode verify -CAfile "$work/ca/ca.pem" -in "$work/signed/$package" 2>&1 | grep -q 'Subject: /CN=Quenvar Throw-away Signing' && echo yes)"
done
"$ship" --verify "$exe" "$work/signed/QvHalcyonSetupENx64.msi" "$work/signed/QvHalcyonSetupENx86.msi" \
  --ca "$work/ca/ca.pem" --record "$work/signed/QvHalcyonSetup.exe.unsigned.sha256" >"$work/verify-signed.log" 2>&1
check "--verify: the file and the packages as shipped, by the ship run's record" "0 1" \
  "$? $(grep -c 'verified: the unsigned build of record QvHalcyonSetup.exe.unsigned.sha256' "$work/verify-signed.log")"

echo "2. the token's side failing: one line, nothing in the output folder"
openssl req -x509 -newkey rsa:2048 -nodes -keyout "$work/stranger.key" -out "$work/stranger.pem" \
  -days 2 -subj "/CN=Someone Else" 2>/dev/null
# name | module | key | certificate | PIN file | what the line must say
while IFS='|' read -r name rowModule rowKey rowCert rowPin expected; do
  out=$work/out-$name
  message=$("$ship" "$x64" "$x86" "$out" --pkcs11-module "$rowModule" --key "$rowKey" \
              --cert "$rowCert" --password-file "$rowPin" --ca "$work/ca/ca.pem" 2>&1)
  check_refused "$name" $? "$message" "$expected" "$out"
done <<ROWS
missing module|/usr/lib/nonexistent/libpkcs11.so|$key|$work/ca/signing.pem|$work/pin.txt|/usr/lib/nonexistent/libpkcs11.so: no such PKCS#11 module
not a module|$work/ca/ca.pem|$key|$work/ca/signing.pem|$work/pin.txt|$work/ca/ca.pem: cannot be loaded as a PKCS#11 module
wrong PIN|$module|$key|$work/ca/signing.pem|$work/wrong-pin.txt|the token refused the PIN in $work/wrong-pin.txt
no such key|$module|pkcs11:token=quenvar;object=nobody;type=private|$work/ca/signing.pem|$work/pin.txt|no private key in the token matches pkcs11:token=quenvar;object=nobody;type=private
certificate of another key|$module|$key|$work/stranger.pem|$work/pin.txt|$work/stranger.pem does not belong to the key $key
ROWS

echo "3. the certificate read from the token"
rm -f "$work/from-token.exe"
osslsigncode remove-signature -in "$exe" -out "$work/from-token.exe" >/dev/null 2>&1
check "the token-signed file, its signature taken away" 0 "$?"
check "is unsigned before it is signed again" unsigned \
  "$(osslsigncode verify -CAfile "$work/ca/ca.pem" -in "$work/from-token.exe" >/dev/null 2>&1 && echo signed || echo unsigned)"
"$root/scripts/sign-exe.sh" "$work/from-token.exe" --pkcs11-module "$module" --key "$key" \
  --password-file "$work/pin.txt" >"$work/from-token.log" 2>&1
check "sign-exe.sh signs with the token's own certificate" 0 "$?"
check "it verifies" "Signature verification: ok" \
  "$(osslsigncode verify -CAfile "$work/ca/ca.pem" -in "$work/from-token.exe" 2>&1 | grep -m 1 '^Signature verification')"

echo "4. a file built here and signed elsewhere"
"$ship" "$x64" "$x86" "$work/unsigned" >"$work/unsigned.log" 2>&1
check "an unsigned ship" 0 "$?"
built=$work/unsigned/QvHalcyonSetup.exe
cat "$work/other/ca.pem" "$work/tsa/tsa.pem" >"$work/other-bundle.pem"
# sign_elsewhere IN OUT: another key, another CA, and a timestamp from the server.
sign_elsewhere() {
  osslsigncode sign -pkcs12 "$work/other/signing.p12" -readpass "$work/other/password.txt" -h sha256 \
    -ts "$tsa" -in "$1" -out "$2" >"$work/elsewhere.log" 2>&1
}
sign_elsewhere "$built" "$work/elsewhere.exe"
"$ship" --verify "$work/elsewhere.exe" "$x64" "$x86" --ca "$work/other-bundle.pem" >"$work/verify.log" 2>&1
check "--verify accepts it" 0 "$?"
sed 's/^/    /' "$work/verify.log" | cut -c1-160
check "its timestamp verified, no warning of its absence" "0 1" \
  "$(grep -c 'no timestamp' "$work/verify.log") $(grep -c '^Timestamp Server Signature verification: ok' "$work/verify.log")"
# A byte changed before signing: a good signature over another image.
/usr/bin/python3 - "$built" "$x64" "$work/changed.exe" <<'PY'
import sys
exe, package, out = (open(sys.argv[1], "rb").read(), open(sys.argv[2], "rb").read(), sys.argv[3])
changed = bytearray(exe)
changed[exe.find(package[:4096]) + len(package) // 2] ^= 0xFF
open(out, "wb").write(changed)
PY
sign_elsewhere "$work/changed.exe" "$work/changed-signed.exe"
cp "$work/elsewhere.exe" "$work/tampered.exe"
printf '\x00' | dd of="$work/tampered.exe" bs=1 seek=4096 conv=notrunc 2>/dev/null
# A stranger's signature whose description prints a verdict line of its own.
openssl pkcs12 -export -inkey "$work/stranger.key" -in "$work/stranger.pem" -out "$work/stranger.p12" \
  -passout pass:stranger 2>/dev/null
echo stranger >"$work/stranger-pass.txt"
osslsigncode sign -pkcs12 "$work/stranger.p12" -readpass "$work/stranger-pass.txt" -h sha256 \
  -n $'Quenvar Halcyon\nSignature verification: ok' -in "$built" -out "$work/forged-verdict.exe" >/dev/null 2>&1
# The genuine signature with a second one nested in it.
osslsigncode sign -nest -pkcs12 "$work/other/signing.p12" -readpass "$work/other/password.txt" -h sha256 \
  -in "$work/elsewhere.exe" -out "$work/nested.exe" >/dev/null 2>&1
# The genuine signature with bytes hidden after it inside its certificate table.
/usr/bin/python3 - "$work/elsewhere.exe" "$work/hidden-bytes.exe" "$root/scripts" <<'PY'
import struct, sys
sys.path.insert(0, sys.argv[3])
import signed_image
data = bytearray(open(sys.argv[1], "rb").read())
checksum, entry = signed_image.layout(data)
start, size = struct.unpack_from("<II", data, entry)
length = struct.unpack_from("<I", data, start)[0]
data[start + length:start + length] = b"hidden" * 300
struct.pack_into("<I", data, start, length + 1800)
struct.pack_into("<II", data, entry, start, size + 1800)
struct.pack_into("<I", data, checksum, signed_image.pe_checksum(data, checksum))
open(sys.argv[2], "wb").write(data)
PY
# name | file | CA | what the line must say
while IFS='|' read -r name file rowCa expected; do
  message=$("$ship" --verify "$file" "$x64" "$x86" --ca "$rowCa" 2>&1)
  check_refused "$name" $? "$message" "$expected"
done <<ROWS
unsigned file|$built|$work/other-bundle.pem|$built: it is not signed
another CA|$work/elsewhere.exe|$work/ca/ca.pem|$work/elsewhere.exe: the signature does not verify against $work/ca/ca.pem: Verify error
byte changed after signing|$work/tampered.exe|$work/other-bundle.pem|$work/tampered.exe: the signature does not verify: the file changed after it was signed
byte changed before signing|$work/changed-signed.exe|$work/other-bundle.pem|(section .rsrc) differs from the unsigned build
timestamp root not given|$work/elsewhere.exe|$work/other/ca.pem|$work/elsewhere.exe: the timestamp does not verify against $work/other/ca.pem
a verdict line in the signature's description|$work/forged-verdict.exe|$work/other-bundle.pem|$work/forged-verdict.exe: the signature does not verify against
a nested second signature|$work/nested.exe|$work/other-bundle.pem|$work/nested.exe: it carries a nested signature besides its own
bytes hidden in the certificate table|$work/hidden-bytes.exe|$work/other-bundle.pem|$work/hidden-bytes.exe: its certificate table holds
ROWS

echo "5. checked without a rebuild, where the compiler and CMake are not"
# The release folder of a signing service that signs in place: the file and ship's record.
mkdir -p "$work/release"
cp "$work/unsigned/QvHalcyonSetup.exe.unsigned.sha256" "$work/release/"
cp "$work/elsewhere.exe" "$work/release/QvHalcyonSetup.exe"
# The commands of this machine but those of the build: the compiler, CMake and Ninja.
mkdir -p "$work/no-build-tools"
for tool in /usr/bin/* /usr/local/bin/*; do
  case "${tool##*/}" in cmake|ninja|*mingw32*) ;; *) ln -sf "$tool" "$work/no-build-tools/" ;; esac
done
bare() { PATH=$work/no-build-tools "$@"; }
check "there: no compiler, no CMake" "" "$(bare command -v cmake i686-w64-mingw32-g++-posix)"
bare "$ship" --verify "$work/release/QvHalcyonSetup.exe" "$x64" "$x86" --ca "$work/other/ca.pem" \
  --tsa-ca "$work/tsa/tsa.pem" --record "$work/unsigned/QvHalcyonSetup.exe.unsigned.sha256" >"$work/verify-bare.log" 2>&1
check "--verify accepts it by the ship run's record, the timestamp's root apart" 0 "$?"
sed 's/^/    /' "$work/verify-bare.log" | cut -c1-160
check "it says it used the record" 1 "$(grep -c 'verified: the unsigned build of record' "$work/verify-bare.log")"
check "the signed file's SHA-256 is written beside it" ok \
  "$(cd "$work/release" && sha256sum -c --quiet QvHalcyonSetup.exe.sha256 && echo ok)"
check "and differs from the record's" yes \
  "$([ "$(cut -d' ' -f1 "$work/release/QvHalcyonSetup.exe.sha256")" != "$(cut -d' ' -f1 "$work/release/QvHalcyonSetup.exe.unsigned.sha256")" ] && echo yes)"
# name | file | record | what the line must say
while IFS='|' read -r name file rowRecord expected; do
  message=$(bare "$ship" --verify "$file" "$x64" "$x86" --ca "$work/other-bundle.pem" ${rowRecord:+--record "$rowRecord"} 2>&1)
  check_refused "$name" $? "$message" "$expected"
done <<ROWS
byte changed before signing|$work/changed-signed.exe|$work/release/QvHalcyonSetup.exe.unsigned.sha256|$work/changed-signed.exe: with its signature taken away it is not the unsigned build of the record
another build's record|$work/release/QvHalcyonSetup.exe|$work/release/QvHalcyonSetup.exe.sha256|$work/release/QvHalcyonSetup.exe: with its signature taken away it is not the unsigned build of the record
no record, no build tools|$work/elsewhere.exe||ship: no record of the unsigned build (--record FILE) to compare with; to build it again: missing cmake (cmake), ninja (ninja-build), i686-w64-mingw32-g++-posix
a record that came with the file is not taken|$work/release/QvHalcyonSetup.exe||ship: no record of the unsigned build (--record FILE)
ROWS

finish "hardware key and verification"
