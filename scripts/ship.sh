#!/usr/bin/env bash
# Ships the setup program: builds the i686 product from the product team's two packages in a
# folder of its own, checks it as a file (tests/pe/check_pe.py), signs it when a key is named
# and checks that the signed file is the build plus its signature, verifies the signature,
# and only then leaves QvHalcyonSetup.exe and its SHA-256 in OUTDIR. With --verify it checks a
# file that was built here and signed anywhere. Any failure stops it with one line naming the
# file and the cause, and exit code 1 (2: wrong arguments); nothing is written to OUTDIR then.
#   scripts/ship.sh X64.msi X86.msi OUTDIR [SIGNING] [--timestamp URL] [--ca CA.pem]
#     SIGNING: --pkcs12 FILE --password-file FILE
#          or: --pkcs11-module MODULE --key PKCS11-URI [--cert CERT.pem] [--password-file PIN]
#   scripts/ship.sh --verify SETUP.exe X64.msi X86.msi [--ca CA.pem]
# The signature is verified against CA.pem, by default the system's CA certificates
# (/etc/ssl/certs/ca-certificates.crt), which a throw-away or company CA is not in. Without
# --timestamp the signature has no timestamp and stops verifying when the certificate
# expires: a warning says so.
set -uo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
fail() { echo "ship: $*" >&2; exit 1; }
usage() { sed -n 's/^#   \{0,1\}//p' "$0" | sed -n '/scripts\/ship.sh X64/,/--verify SETUP/p' >&2; exit 2; }
python=/usr/bin/python3

# The tools first, each named with its Debian package and the command that installs them.
need_tools() {
  local missing=() tool
  for tool in "$@"; do
    case "$tool" in
      pefile) "$python" -c 'import pefile' 2>/dev/null || missing+=("pefile (python3-pefile)") ;;
      pkcs11-engine)
        local engines
        engines=$(openssl version -e 2>/dev/null | sed -n 's/^ENGINESDIR: "\(.*\)"/\1/p')
        [ -f "$engines/pkcs11.so" ] || missing+=("the PKCS#11 engine (libengine-pkcs11-openssl)") ;;
      *) command -v "${tool%%:*}" >/dev/null || missing+=("${tool%%:*} (${tool#*:})") ;;
    esac
  done
  [ ${#missing[@]} -eq 0 ] ||
    fail "missing $(printf '%s, ' "${missing[@]}" | sed 's/, $//'); $root/scripts/install-deps.sh --ship installs them"
}
# pe_check EXE: today's checks of the file, the packages equal to the given ones among them.
pe_check() {
  local check
  check=$("$python" "$root/tests/pe/check_pe.py" "$1" "$x64" "$x86" 2>&1) ||
    fail "the PE check failed: $(grep -m 1 FAIL <<<"$check" || head -n 1 <<<"$check")"
  echo "$check"
}
# signature_check EXE: the signature, and its timestamp when it has one, verify against CA.
signature_check() {
  local output
  output=$(osslsigncode verify -CAfile "$ca" -TSA-CAfile "$ca" -in "$1" 2>&1)
  if ! grep -q '^Signature verification: ok' <<<"$output"; then
    grep -q 'No signature found\|signature not found' <<<"$output" && fail "$1: it is not signed"
    grep -q 'MISMATCH' <<<"$output" &&
      fail "$1: the signature does not verify: the file changed after it was signed"
    fail "$1: the signature does not verify against $ca: $(grep -m 1 -oE 'Verify error: .*' <<<"$output" || echo "its certificate does not chain to it")"
  fi
  grep -q '^Timestamp Server Signature verification: failed' <<<"$output" &&
    fail "$1: the timestamp does not verify against $ca"
  grep -E '^(Signature verification:|Number of verified signatures:|Timestamp Server Signature verification:)' <<<"$output"
  grep -q '^Timestamp is not available' <<<"$output" &&
    echo "ship: warning: the signature has no timestamp (--timestamp URL): it stops verifying when the certificate expires" >&2
  return 0
}
same_image() {
  local why
  why=$("$python" "$root/scripts/signed_image.py" "$1" "$unsigned") || fail "$why"
  echo "$why"
}

build_tools=(cmake:cmake ninja:ninja-build i686-w64-mingw32-g++-posix:g++-mingw-w64-i686-posix
             i686-w64-mingw32-windres:binutils-mingw-w64-i686 msiinfo:msitools "$python:python3" pefile)

verify=no
if [ "${1:-}" = "--verify" ]; then
  verify=yes
  shift
  [ $# -ge 3 ] || usage
  setup=$1 x64=$2 x86=$3
  shift 3
else
  [ $# -ge 3 ] || usage
  x64=$1 x86=$2 out=$3
  shift 3
fi
signing=() timestamp="" ca=/etc/ssl/certs/ca-certificates.crt pkcs11=no signed=no
while [ $# -gt 0 ]; do
  [ $# -ge 2 ] || usage
  case "$1" in
    --pkcs12|--password-file|--pkcs11-module|--key|--cert)
      [ "$verify" = no ] || usage
      [ "$1" = --pkcs11-module ] && pkcs11=yes
      [ "$1" = --pkcs12 ] || [ "$1" = --pkcs11-module ] && signed=yes
      # Paths as given, made absolute below; a URI as it is.
      signing+=("$1" "$2") ;;
    --timestamp) timestamp=$2 ;;
    --ca) ca=$2 ;;
    *) usage ;;
  esac
  shift 2
done

tools=("${build_tools[@]}")
[ "$signed" = yes ] || [ "$verify" = yes ] && tools+=(osslsigncode:osslsigncode openssl:openssl)
[ "$pkcs11" = yes ] && tools+=(pkcs11-engine)
need_tools "${tools[@]}"

# The inputs, before anything is built.
for file in "$x64" "$x86" ${setup:+"$setup"}; do [ -f "$file" ] || fail "$file: no such file"; done
x64=$(realpath "$x64") x86=$(realpath "$x86")
facts=$("$python" "$root/packages/package_facts.py" "$x64" "$x86" 2>&1) || fail "$facts"
if [ "$signed" = yes ] || [ "$verify" = yes ]; then [ -f "$ca" ] || fail "$ca: no such CA file"; fi
for ((i = 0; i < ${#signing[@]}; i += 2)); do
  case "${signing[i]}" in --key) ;; *) [ -e "${signing[i + 1]}" ] && signing[i + 1]=$(realpath "${signing[i + 1]}") ;; esac
done
if [ "$signed" = yes ]; then
  why=$("$root/scripts/sign-exe.sh" --check "${signing[@]}" 2>&1) || fail "${why#sign-exe: }"
elif [ ${#signing[@]} -gt 0 ]; then
  usage
fi

if [ "$verify" = yes ]; then
  # What needs no build first: signed at all, and the signature good. The findings are shown
  # once all hold, so that a refusal is one line.
  found=$(signature_check "$setup") || exit 1
fi

work=$(mktemp -d /tmp/qv-ship-XXXXXX)
trap 'rm -rf "$work"' EXIT
# The unsigned build: reproducible, so the same packages and tools give the same bytes.
cmake -S "$root" -B "$work/build" -G Ninja --toolchain "$root/cmake/mingw-i686.cmake" \
  -DCMAKE_BUILD_TYPE=MinSizeRel -DHALCYON_SHIP_ONLY=ON \
  -DHALCYON_PACKAGE_X64="$x64" -DHALCYON_PACKAGE_X86="$x86" >"$work/configure.log" 2>&1 ||
  fail "configuring failed: $(grep -m 1 -A 2 'Error' "$work/configure.log" | tr -s ' \n' ' ')"
cmake --build "$work/build" --target QvHalcyonSetup >"$work/build.log" 2>&1 ||
  fail "building failed: $(grep -m 1 -E 'error' "$work/build.log" || tail -n 1 "$work/build.log")"
unsigned=$work/build/src/QvHalcyonSetup.exe

if [ "$verify" = yes ]; then
  found+=$'\n'$(same_image "$setup") || exit 1
  found+=$'\n'$(pe_check "$setup") || exit 1
  echo "$found"
  echo "ship: $setup verified: the build of $(basename "$x64") and $(basename "$x86") (version ${facts%%;*}), signed"
  exit 0
fi

pe_check "$unsigned"
exe=$unsigned
if [ "$signed" = yes ]; then
  exe=$work/QvHalcyonSetup.exe
  cp "$unsigned" "$exe"
  why=$("$root/scripts/sign-exe.sh" "$exe" "${signing[@]}" ${timestamp:+--timestamp "$timestamp"} 2>&1) ||
    fail "${why#sign-exe: }"
  same_image "$exe"
  pe_check "$exe"
  signature_check "$exe"
fi

mkdir -p "$out" || fail "$out: cannot be created"
cp "$exe" "$out/.QvHalcyonSetup.exe.partial" || fail "$out: cannot be written"
mv "$out/.QvHalcyonSetup.exe.partial" "$out/QvHalcyonSetup.exe"
(cd "$out" && sha256sum QvHalcyonSetup.exe >QvHalcyonSetup.exe.sha256)
echo "ship: $out/QvHalcyonSetup.exe ($(stat -c %s "$out/QvHalcyonSetup.exe") bytes, version ${facts%%;*}), $(cut -d' ' -f1 "$out/QvHalcyonSetup.exe.sha256")"
