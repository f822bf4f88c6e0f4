#!/usr/bin/env bash
# Ships the setup program: builds the i686 product from the product team's two packages in a
# folder of its own, checks it as a file (tests/pe/check_pe.py), signs it when a key is named
# and checks that the signed file is the build plus its signature, verifies the signature,
# and only then leaves in OUTDIR QvHalcyonSetup.exe, its SHA-256 (QvHalcyonSetup.exe.sha256)
# and the unsigned build's (QvHalcyonSetup.exe.unsigned.sha256, the record that --verify
# compares a file signed elsewhere with). With --sign-packages the unsigned packages are
# signed with the same key before they are embedded, and both packages as carried are left in
# OUTDIR too (QvHalcyonSetupENx64.msi, QvHalcyonSetupENx86.msi: --verify needs them); packages
# the team signed are carried byte for byte, their signatures verified. A signed setup program
# carrying an unsigned package is shipped with a one-line warning.
# With --verify it checks a file built here and signed anywhere, and writes SETUP.sha256.
# Any failure stops it with one line naming the file and the cause, and exit code 1 (2: wrong
# arguments); nothing is written to OUTDIR then.
#   scripts/ship.sh X64.msi X86.msi OUTDIR [SIGNING [--sign-packages]] [--timestamp URL]
#                   [--ca CA.pem] [--tsa-ca TSA.pem]
#     SIGNING: --pkcs12 FILE --password-file FILE
#          or: --pkcs11-module MODULE --key PKCS11-URI [--cert CERT.pem] [--password-file PIN]
#   scripts/ship.sh --verify SETUP.exe X64.msi X86.msi [--ca CA.pem] [--tsa-ca TSA.pem]
#                   [--record UNSIGNED.sha256]
# Signatures are verified against CA.pem, by default the system's CA certificates
# (/etc/ssl/certs/ca-certificates.crt), which a throw-away or company CA is not in. It must
# hold the root of each signing certificate and any intermediate that a signature does not
# carry, and the timestamp authority's root unless --tsa-ca names a file of its own. Without
# --timestamp the signature has no timestamp and stops verifying when the certificate
# expires: a warning says so.
# --verify compares the signed file, its signature taken away, with the record of the
# unsigned build given by --record (the one the ship run left in its OUTDIR, not one that
# came with the signed file); without a record it builds the file again, which needs the
# build tools of the ship run.
set -uo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
fail() { echo "ship: $*" >&2; exit 1; }
usage() { sed -n 's/^#   \{0,1\}//p' "$0" | sed -n '/scripts\/ship.sh X64/,/--record UNSIGNED/p' >&2; exit 2; }
python=/usr/bin/python3

# The tools first, each named with its Debian package and the command that installs them.
# need_tools [--because TEXT] TOOL...
need_tools() {
  local missing=() tool because=""
  [ "$1" = --because ] && { because="$2 "; shift 2; }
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
    fail "${because}missing $(printf '%s, ' "${missing[@]}" | sed 's/, $//'); $root/scripts/install-deps.sh --ship installs them"
}
# pe_check EXE: today's checks of the file, the packages equal to the given ones among them.
pe_check() {
  local check
  check=$("$python" "$root/tests/pe/check_pe.py" "$1" "$x64" "$x86" 2>&1) ||
    fail "the PE check failed: $(shown "$(grep -m 1 FAIL <<<"$check" || head -n 1 <<<"$check")")"
  shown "$check"
}
# The inputs are checked and used as copies in the work folder, so that nothing changes
# between a check and the use; messages name them as given. shown TEXT: TEXT so named.
declare -A given=()
shown() {
  local text=$1 copy
  for copy in "${!given[@]}"; do text=${text//"$copy"/"${given[$copy]}"}; done
  echo "$text"
}
# take FILE SLOT VARIABLE: copies FILE into the work folder and sets VARIABLE to the copy.
take() {
  local copy
  copy=$work/in/$2/$(basename -- "$1")
  { mkdir -p "$work/in/$2" && cp -- "$1" "$copy"; } || fail "$1: cannot be read"
  given[$copy]=$1
  printf -v "$3" '%s' "$copy"
}
# is_signed FILE: whether FILE has an Authenticode signature, read from its structure (the
# certificate table of an executable, the \005DigitalSignature stream of a package), never
# from a tool's text, which a signature's own description can imitate.
is_signed() {
  if [ "$(head -c 2 -- "$1")" = MZ ]; then
    "$python" "$root/scripts/signed_image.py" --is-signed "$1"
  else
    # Read whole first: under pipefail, grep -q ending early would fail the pipe by SIGPIPE.
    grep -qx $'\005DigitalSignature' <<<"$(msiinfo streams "$1" 2>/dev/null)"
  fi
}
# signature_check FILE: the signature, and its timestamp when it has one, verify against the
# CA files, by osslsigncode's exit code; one signature only (a nested one could carry another
# signer than the one Windows shows). Prints osslsigncode's verdicts.
signature_check() {
  local output status name
  name=$(shown "$1")
  output=$(osslsigncode verify -CAfile "$ca" -TSA-CAfile "$tsa_ca" -in "$1" 2>&1)
  status=$?
  if [ "$status" -ne 0 ]; then
    is_signed "$1" || fail "$name: it is not signed"
    grep -q 'MISMATCH' <<<"$output" &&
      fail "$name: the signature does not verify: the file changed after it was signed"
    # osslsigncode's text only picks the message here: the file is refused either way.
    ! grep -q '^Signature verification: failed' <<<"$output" &&
      grep -q '^Timestamp Server Signature verification: failed' <<<"$output" &&
      fail "$name: the timestamp does not verify against $tsa_ca"
    fail "$name: the signature does not verify against $ca: $(grep -m 1 -oE 'Verify error: .*' <<<"$output" || echo "its certificate does not chain to it")"
  fi
  # osslsigncode succeeds when only the timestamp fails to verify; its line says so.
  grep -q '^Timestamp Server Signature verification: failed' <<<"$output" &&
    fail "$name: the timestamp does not verify against $tsa_ca"
  osslsigncode extract-signature -in "$1" -out "$work/signature.der" >/dev/null 2>&1 ||
    fail "$name: its signature cannot be read"
  grep -qE 'prim: OBJECT +:1\.3\.6\.1\.4\.1\.311\.2\.4\.1$' \
    <<<"$(openssl asn1parse -inform der -in "$work/signature.der" 2>/dev/null)" &&
    fail "$name: it carries a nested signature besides its own; one signature only is accepted"
  rm -f "$work/signature.der"
  grep -E '^(Signature verification:|Number of verified signatures:|Timestamp Server Signature verification:)' <<<"$output"
  grep -q '^Timestamp is not available' <<<"$output" && basename "$name" >>"$work/untimestamped"
  return 0
}
# package_signatures: each signed package's signature verifies (one line each); the unsigned
# ones are named in one warning, for the prompt that the user will see.
package_signatures() {
  local package bare=()
  for package in "$x64" "$x86"; do
    if is_signed "$package"; then
      signature_check "$package" >/dev/null || exit 1
      echo "$(shown "$package"): its signature verifies"
    else
      bare+=("$(basename "$(shown "$package")")")
    fi
  done
  case ${#bare[@]} in
    1) warn "${bare[0]} is not signed: when Windows Installer asks to install it elevated, the User Account Control prompt shows \"Publisher: Unknown\", whatever signs the setup program (--sign-packages signs it)" ;;
    2) warn "${bare[0]} and ${bare[1]} are not signed: when Windows Installer asks to install one elevated, the User Account Control prompt shows \"Publisher: Unknown\", whatever signs the setup program (--sign-packages signs them)" ;;
  esac
}
same_image() {
  local why
  why=$("$python" "$root/scripts/signed_image.py" "$1" "$2") || fail "$(shown "$why")"
  shown "$why"
}
sha256_line() { (cd "$(dirname -- "$1")" && sha256sum -- "$(basename -- "$1")"); }
# shellcheck source=private-folder.sh
. "$root/scripts/private-folder.sh"
# publish FOLDER SOURCE:NAME...: each SOURCE copied to a new file of its own in FOLDER (made by
# mktemp, so that nothing planted there is written through), then all renamed to their NAMEs,
# readable as the umask allows. On failure nothing is left.
publish() {
  local folder=$1 entry temporary made=() i=0 mode
  shift
  mode=$(printf '%o' $((0666 & ~$(umask))))
  for entry in "$@"; do
    temporary=$(mktemp "$folder/.${entry#*:}.XXXXXX" 2>/dev/null) || { rm -f "${made[@]}"; return 1; }
    made+=("$temporary")
    if ! cp -- "${entry%%:*}" "$temporary" || ! chmod "$mode" "$temporary"; then rm -f "${made[@]}"; return 1; fi
  done
  for entry in "$@"; do
    mv -T -f -- "${made[i]}" "$folder/${entry#*:}" || { rm -f "${made[@]:i}"; return 1; }
    i=$((i + 1))
  done
}
# Warnings are shown at the end, so that a refusal stays one line.
warn() { echo "ship: warning: $*" >>"$work/warnings"; }
show_warnings() {
  [ ! -f "$work/untimestamped" ] ||
    warn "the signature has no timestamp (--timestamp URL): it stops verifying when the certificate expires ($(sort -u "$work/untimestamped" | paste -sd, | sed 's/,/, /g'))"
  [ ! -f "$work/warnings" ] || cat "$work/warnings" >&2
}

build_tools=(cmake:cmake ninja:ninja-build i686-w64-mingw32-g++-posix:g++-mingw-w64-i686-posix
             i686-w64-mingw32-windres:binutils-mingw-w64-i686 msiinfo:msitools "$python:python3" pefile)
check_tools=(msiinfo:msitools "$python:python3" pefile osslsigncode:osslsigncode openssl:openssl)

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
signing=() timestamp="" ca=/etc/ssl/certs/ca-certificates.crt tsa_ca="" record="" pkcs11=no signed=no
sign_packages=no
while [ $# -gt 0 ]; do
  if [ "$1" = --sign-packages ]; then
    [ "$verify" = no ] || usage
    sign_packages=yes
    shift
    continue
  fi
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
    --tsa-ca) tsa_ca=$2 ;;
    --record) [ "$verify" = yes ] || usage; record=$2 ;;
    *) usage ;;
  esac
  shift 2
done
tsa_ca=${tsa_ca:-$ca}
[ "$sign_packages" = no ] || [ "$signed" = yes ] || usage
work=$(mktemp -d /tmp/qv-ship-XXXXXX)
trap 'rm -rf "$work"' EXIT

# A file signed elsewhere is compared with the record of its unsigned build when there is
# one; without it, it is built again.
rebuild=yes
if [ "$verify" = yes ]; then
  [ -z "$record" ] || rebuild=no
  need_tools "${check_tools[@]}"
  [ "$rebuild" = no ] ||
    need_tools --because "no record of the unsigned build (--record FILE) to compare with; to build it again:" "${build_tools[@]}"
else
  tools=("${build_tools[@]}")
  [ "$signed" = yes ] && tools+=(osslsigncode:osslsigncode openssl:openssl)
  [ "$pkcs11" = yes ] && tools+=(pkcs11-engine)
  need_tools "${tools[@]}"
fi

# The inputs, before anything is built: copies, named as given.
for file in "$x64" "$x86" ${setup:+"$setup"} ${record:+"$record"} ${out:+"$out"}; do
  [[ "$file" != *[[:cntrl:]]* ]] || fail "a file name with a control character is refused"
done
for file in "$x64" "$x86" ${setup:+"$setup"} ${record:+"$record"}; do [ -f "$file" ] || fail "$file: no such file"; done
take "$(realpath -- "$x64")" x64 x64
take "$(realpath -- "$x86")" x86 x86
if [ "$verify" = yes ]; then
  take "$setup" setup setup
  [ -z "$record" ] || take "$record" record record
fi
facts=$("$python" "$root/packages/package_facts.py" "$x64" "$x86" 2>&1) || fail "$(shown "$facts")"
if [ "$verify" = no ] && [ -e "$out" ]; then why=$(private_folder "$out") || fail "$out: $why; give a folder of your own"; fi
if [ "$signed" = yes ] || [ "$verify" = yes ]; then
  for file in "$ca" "$tsa_ca"; do [ -f "$file" ] || fail "$file: no such CA file"; done
fi
for ((i = 0; i < ${#signing[@]}; i += 2)); do
  case "${signing[i]}" in --key) ;; *) [ -e "${signing[i + 1]}" ] && signing[i + 1]=$(realpath "${signing[i + 1]}") ;; esac
done
if [ "$signed" = yes ]; then
  why=$("$root/scripts/sign-exe.sh" --check "${signing[@]}" 2>&1) || fail "${why#sign-exe: }"
elif [ ${#signing[@]} -gt 0 ]; then
  usage
fi

if [ "$verify" = yes ]; then
  # The findings are shown once all hold, so that a refusal is one line.
  found=$(signature_check "$setup") || exit 1
  found+=$'\n'$(package_signatures) || exit 1
  if [ "$rebuild" = no ]; then
    why=$("$python" "$root/scripts/signed_image.py" "$setup" --record "$record") || fail "$(shown "$why")"
    found+=$'\n'$(shown "$why")
  fi
fi

# sign FILE: signs FILE in place with the key of this run.
sign() {
  local why
  why=$("$root/scripts/sign-exe.sh" "$1" "${signing[@]}" ${timestamp:+--timestamp "$timestamp"} 2>&1) ||
    fail "${why#sign-exe: }"
}
if [ "$sign_packages" = yes ]; then
  # Copies under the names the cache gives them; a package the team signed stays as it is.
  mkdir "$work/packages"
  for bits in x64 x86; do
    package=$work/packages/QvHalcyonSetupEN$bits.msi
    cp "${!bits}" "$package"
    if is_signed "$package"; then given[$package]=${given[${!bits}]}; else sign "$package"; fi
    printf -v "$bits" '%s' "$package"
  done
fi
if [ "$signed" = yes ]; then
  package_check=$(package_signatures) || exit 1
fi

if [ "$verify" = no ] || [ "$rebuild" = yes ]; then
  # The unsigned build: reproducible, so the same packages and tools give the same bytes.
  cmake -S "$root" -B "$work/build" -G Ninja --toolchain "$root/cmake/mingw-i686.cmake" \
    -DCMAKE_BUILD_TYPE=MinSizeRel -DHALCYON_SHIP_ONLY=ON \
    -DHALCYON_PACKAGE_X64="$x64" -DHALCYON_PACKAGE_X86="$x86" >"$work/configure.log" 2>&1 ||
    fail "configuring failed: $(grep -m 1 -A 2 'Error' "$work/configure.log" | tr -s ' \n' ' ')"
  cmake --build "$work/build" --target QvHalcyonSetup >"$work/build.log" 2>&1 ||
    fail "building failed: $(grep -m 1 -E 'error' "$work/build.log" || tail -n 1 "$work/build.log")"
  unsigned=$work/build/src/QvHalcyonSetup.exe
fi

if [ "$verify" = yes ]; then
  [ "$rebuild" = no ] || found+=$'\n'$(same_image "$setup" "$unsigned") || exit 1
  found+=$'\n'$(pe_check "$setup") || exit 1
  sed '/^$/d' <<<"$found"
  show_warnings
  how="a new build"
  [ "$rebuild" = yes ] || how="the unsigned build of record $(basename -- "$(shown "$record")")"
  # The SHA-256 of the bytes checked, beside the file as given.
  origin=$(shown "$setup")
  digest=$(sha256sum <"$setup" | cut -d' ' -f1)
  echo "$digest  $(basename -- "$origin")" >"$work/signed.sha256"
  written=""
  if why=$(private_folder "$(dirname -- "$origin")") &&
     publish "$(dirname -- "$origin")" "$work/signed.sha256:$(basename -- "$origin").sha256"; then
    written=", its SHA-256 written to $origin.sha256"
  else
    echo "ship: warning: $origin.sha256 not written: ${why:-the folder cannot be written}" >&2
  fi
  echo "ship: $origin verified: $how of $(basename -- "$(shown "$x64")") and $(basename -- "$(shown "$x86")") (version ${facts%%;*}), signed, $digest$written"
  exit 0
fi

pe_check "$unsigned"
exe=$unsigned
if [ "$signed" = yes ]; then
  exe=$work/QvHalcyonSetup.exe
  cp "$unsigned" "$exe"
  sign "$exe"
  same_image "$exe" "$unsigned"
  pe_check "$exe"
  signature_check "$exe"
  [ -z "$package_check" ] || echo "$package_check"
fi

# What OUTDIR receives.
sha256_line "$exe" >"$work/shipped.sha256"
sha256_line "$unsigned" >"$work/unsigned.sha256"
files=("$exe:QvHalcyonSetup.exe" "$work/shipped.sha256:QvHalcyonSetup.exe.sha256"
       "$work/unsigned.sha256:QvHalcyonSetup.exe.unsigned.sha256")
[ "$sign_packages" = no ] || files+=("$x64:QvHalcyonSetupENx64.msi" "$x86:QvHalcyonSetupENx86.msi")
mkdir -p -- "$out" || fail "$out: cannot be created"
why=$(private_folder "$out") || fail "$out: $why; give a folder of your own"
publish "$out" "${files[@]}" || fail "$out: cannot be written"
show_warnings
echo "ship: $out/QvHalcyonSetup.exe ($(stat -c %s "$out/QvHalcyonSetup.exe") bytes, version ${facts%%;*}), $(cut -d' ' -f1 "$out/QvHalcyonSetup.exe.sha256")"
