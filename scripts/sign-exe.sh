#!/usr/bin/env bash
# Signs an executable or a Windows Installer package in place with Authenticode (SHA-256) by
# osslsigncode, with a key from a PKCS#12 file or from a PKCS#11 token (a hardware token, an
# HSM, or SoftHSM), with a timestamp server when one is named. Checks what it can before
# signing (the PKCS#12 file readable with its password and not expired; the PKCS#11 module and
# certificate there, the certificate not expired). On any failure it says why in one line and
# removes the file, so that no unsigned file is taken for the signed one.
#   sign-exe.sh EXE --pkcs12 FILE --password-file FILE [--timestamp URL]
#   sign-exe.sh EXE --pkcs11-module MODULE --key PKCS11-URI [--cert CERT.pem]
#               [--password-file PIN_FILE] [--timestamp URL]
#   sign-exe.sh --check SAME-OPTIONS      (only the checks, no EXE)
# Without --cert the certificate is read from the token: the key's URI with type=cert.
set -u
exe=""
fail() { echo "sign-exe: $*" >&2; [ -n "$exe" ] && rm -f "$exe" "$exe.signed"; exit 1; }
usage() { sed -n 's/^#   \{0,1\}//p' "$0" | sed -n '/sign-exe.sh EXE/,/no EXE)/p' >&2; exit 2; }

check=no
if [ "${1:-}" = "--check" ]; then check=yes; shift; else exe=${1:-}; shift || usage; fi
pkcs12="" password="" module="" key="" cert="" timestamp=""
while [ $# -gt 0 ]; do
  [ $# -ge 2 ] || usage
  case "$1" in
    --pkcs12) pkcs12=$2 ;;
    --password-file) password=$2 ;;
    --pkcs11-module) module=$2 ;;
    --key) key=$2 ;;
    --cert) cert=$2 ;;
    --timestamp) timestamp=$2 ;;
    *) usage ;;
  esac
  shift 2
done
[ -n "$pkcs12" ] || [ -n "$module" ] || usage
if [ -n "$pkcs12" ] && [ -n "$module" ]; then fail "--pkcs12 and --pkcs11-module exclude each other"; fi

not_expired() {  # PEM certificate on stdin, NAME
  local certificate
  certificate=$(cat)
  openssl x509 -noout -checkend 0 <<<"$certificate" >/dev/null 2>&1 ||
    fail "$1: the certificate has expired ($(openssl x509 -noout -enddate <<<"$certificate" | cut -d= -f2))"
}

if [ -n "$pkcs12" ]; then
  [ -n "$password" ] || fail "--pkcs12 needs --password-file"
  [ -f "$pkcs12" ] || fail "$pkcs12: no such certificate file"
  [ -f "$password" ] || fail "$password: no such password file"
  certificate=$(openssl pkcs12 -in "$pkcs12" -passin "file:$password" -nokeys -clcerts 2>/dev/null) ||
    fail "$pkcs12: cannot be read with the password in $password (wrong password or not a PKCS#12 file)"
  not_expired "$pkcs12" <<<"$certificate"
  credentials=(-pkcs12 "$pkcs12" -readpass "$password")
else
  [ -n "$key" ] || fail "--pkcs11-module needs --key PKCS11-URI"
  [[ "$key" == pkcs11:* ]] || fail "--key $key: not a PKCS#11 URI (pkcs11:token=...;object=...)"
  [ -f "$module" ] || fail "$module: no such PKCS#11 module"
  [ -z "$password" ] || [ -f "$password" ] || fail "$password: no such PIN file"
  # The token answers before anything is built: the key's public half, read with the PIN.
  passin=()
  [ -z "$password" ] || passin=(-passin "file:$password")
  public=$(PKCS11_MODULE_PATH=$module openssl pkey -engine pkcs11 -inform engine -in "$key" \
             -pubout "${passin[@]}" 2>&1)
  case "$public" in
    *"BEGIN PUBLIC KEY"*) ;;
    *"Login failed"*|*"PIN incorrect"*) fail "the token refused the PIN${password:+ in $password}" ;;
    *"not found"*) fail "no private key in the token matches $key" ;;
    *) fail "$module: cannot be loaded as a PKCS#11 module, or no token matches $key" ;;
  esac
  credentials=(-pkcs11module "$module" -key "$key")
  if [ -n "$cert" ]; then
    [ -f "$cert" ] || fail "$cert: no such certificate file"
    openssl x509 -in "$cert" -noout 2>/dev/null || fail "$cert: not a PEM certificate"
    not_expired "$cert" <"$cert"
    [ "$(openssl x509 -in "$cert" -pubkey -noout)" = "$(sed -n '/BEGIN PUBLIC KEY/,/END PUBLIC KEY/p' <<<"$public")" ] ||
      fail "$cert does not belong to the key $key"
    credentials+=(-certs "$cert")
  else
    # The certificate object beside the key: the same URI with type=cert.
    certificate_uri=$(sed -E 's/;?type=[a-z-]+//; s/^pkcs11:;?/pkcs11:/' <<<"$key")
    credentials+=(-pkcs11cert "${certificate_uri%;};type=cert")
  fi
  [ -z "$password" ] || credentials+=(-readpass "$password")
fi
[ "$check" = yes ] && exit 0

[ -f "$exe" ] || fail "$exe: no such file"
stamp=()
[ -n "$timestamp" ] && stamp=(-ts "$timestamp")
# A package's signature covers its streams' names and metadata too (MsiDigitalSignatureEx).
[ "$(head -c 4 -- "$exe" | od -An -tx1 | tr -d ' ')" = d0cf11e0 ] && stamp+=(-add-msi-dse)
rm -f "$exe.signed"
output=$(osslsigncode sign "${credentials[@]}" -h sha256 -n "Quenvar Halcyon" "${stamp[@]}" \
           -in "$exe" -out "$exe.signed" 2>&1)
if [ $? -ne 0 ] || [ ! -s "$exe.signed" ]; then
  # osslsigncode names the cause in OpenSSL's error lines; the first that says it is shown.
  case "$output" in
    *"PIN incorrect"*) fail "the token refused the PIN${password:+ in $password}" ;;
    *"PIN"*"required"*|*"not logged in"*) fail "the token needs a PIN (--password-file PIN_FILE)" ;;
    *"object not found"*) fail "no key or certificate in the token matches $key" ;;
    *"key values mismatch"*) fail "${cert:-the certificate in the token} does not belong to the key $key" ;;
    *"invalid parameter"*|*"Failed to load module"*|*"Unable to load module"*)
      fail "$module: cannot be loaded as a PKCS#11 module, or no token matches $key" ;;
    *) fail "$exe: osslsigncode could not sign it: $(grep -m 1 -iE 'error|fail|unable' <<<"$output" || tail -n 1 <<<"$output")" ;;
  esac
fi
mv "$exe.signed" "$exe"
