#!/usr/bin/env bash
# Rehearses the release recipe on this machine, without a container engine: a bare Debian 12
# (debootstrap's minbase) in ROOTFS stands for the image. The recipe's steps (Containerfile:
# COPY, RUN, WORKDIR) are carried out there, then every job of ci-job.yml runs there with its
# script lines taken verbatim from the file, under throw-away keys: a PKCS#12 file, a SoftHSM
# token (the runner's token; its module installed beside the image's tools), and a signing
# service played by osslsigncode with another key, with a timestamp server on 127.0.0.1.
# Prints the time of each step and the image's size. Needs root; takes the demo packages of
# build/win32 (a win32 build first). ROOTFS must not exist: it is made new. It runs in a mount
# namespace of its own, so that no mount outlives it, and removes ROOTFS at the end (never
# across a mount) unless --keep. Everything the host side writes into ROOTFS is written before
# the first program runs in it.
#   release/rehearse.sh ROOTFS [--keep]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/.." && pwd)
rootfs=${1:?usage: release/rehearse.sh ROOTFS [--keep]}
keep=${2:-}
[ "$(id -u)" -eq 0 ] || { echo "rehearse: needs root (debootstrap, chroot)" >&2; exit 1; }
# A mount namespace of its own: the mounts below end with it, whatever happens.
if [ -z "${QV_REHEARSE_NAMESPACE:-}" ]; then
  exec env QV_REHEARSE_NAMESPACE=1 unshare --mount --propagation private -- "$0" "$@"
fi
packages=$root/build/win32/packages
[ -f "$packages/HalcyonDemoX64.msi" ] || { echo "rehearse: no demo packages in $packages (cmake --build --preset win32)" >&2; exit 1; }
# The recipe's paths: absolute, without "..", read before anything runs.
workdir=$(sed -n 's/^WORKDIR //p' "$here/Containerfile")
copy_to=$(sed -n 's/^COPY \. //p' "$here/Containerfile")
for path in "$workdir" "$copy_to"; do
  [[ "$path" =~ ^(/[A-Za-z0-9._-]+)+$ && "$path" != *..* ]] ||
    { echo "rehearse: '$path' in the Containerfile is not a plain absolute path" >&2; exit 1; }
done
# shellcheck source=../scripts/apt-install.sh
. "$root/scripts/apt-install.sh"
install_missing rehearse debootstrap softhsm2 opensc osslsigncode openssl python3 python3-yaml
# Made new here (mkdir fails on anything already there), readable for apt's own user.
mkdir -m 755 -- "$rootfs" || { echo "rehearse: $rootfs exists or cannot be made; give a new folder" >&2; exit 1; }
rootfs=$(realpath -- "$rootfs")
logs=$(mktemp -d /tmp/rehearse-logs-XXXXXX)

started=$SECONDS
step() { echo "== $1 ($((SECONDS - started)) s so far)"; }
mounted=()
tsa_server=""
cleanup() {
  [ -z "$tsa_server" ] || kill "$tsa_server" 2>/dev/null || true
  local m
  for m in "${mounted[@]}"; do umount "$m" 2>/dev/null || umount -l "$m" 2>/dev/null || true; done
  [ "$keep" = --keep ] && return
  if grep -q "^$rootfs/" <<<"$(findmnt -rn -o TARGET)"; then
    echo "rehearse: something is still mounted under $rootfs: not removed" >&2
    return
  fi
  rm -rf --one-file-system -- "$rootfs"
}
trap cleanup EXIT
in_image() { chroot "$rootfs" /usr/bin/env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin HOME=/root "$@"; }

step "debootstrap --variant=minbase bookworm"
mirror=$(debian_mirror bookworm)
t=$SECONDS
debootstrap --variant=minbase bookworm "$rootfs" "$mirror" >"$logs/debootstrap.log" 2>&1 ||
  { echo "rehearse: debootstrap failed ($logs/debootstrap.log)" >&2; exit 1; }
echo "   $((SECONDS - t)) s, $(du -sm "$rootfs" | cut -f1) MB"
cp /etc/resolv.conf "$rootfs/etc/resolv.conf"

# The runner's side: throw-away keys, a token, a timestamp server, the packages.
step "the runner's keys, token and timestamp server"
secrets=$rootfs/secrets
mkdir -p "$secrets"
# shellcheck source=../tests/ship/throwaway-ca.sh
. "$root/tests/ship/throwaway-ca.sh"
make_certificates "$secrets/ca" && make_certificates "$secrets/service" && make_timestamp_authority "$secrets/tsa"
python3 "$root/tests/ship/local_tsa.py" "$secrets/tsa" >"$secrets/tsa.url" 2>/dev/null &
tsa_server=$!
for _ in $(seq 100); do [ -s "$secrets/tsa.url" ] && break; sleep 0.1; done
# The token is made here and read there: the same SoftHSM of Debian 12, two views of its store.
mkdir -p "$secrets/tokens"
printf 'directories.tokendir = %s\nobjectstore.backend = file\nlog.level = ERROR\n' /secrets/tokens >"$secrets/softhsm2.conf"
printf 'directories.tokendir = %s\nobjectstore.backend = file\nlog.level = ERROR\n' "$secrets/tokens" >"$secrets/host-softhsm2.conf"
(
  export SOFTHSM2_CONF=$secrets/host-softhsm2.conf
  softhsm2-util --init-token --free --label release --pin 2468 --so-pin 97531 >/dev/null
  openssl pkcs8 -topk8 -nocrypt -in "$secrets/ca/signing.key" -out "$secrets/key.p8"
  softhsm2-util --import "$secrets/key.p8" --token release --label signing --id 01 --pin 2468 >/dev/null
  openssl x509 -in "$secrets/ca/signing.pem" -outform der -out "$secrets/signing.der"
  pkcs11-tool --module /usr/lib/softhsm/libsofthsm2.so --token-label release --login --pin 2468 \
    --write-object "$secrets/signing.der" --type cert --label signing --id 01 >/dev/null 2>&1
  rm -f "$secrets/key.p8" "$secrets/signing.der"
)
echo 2468 >"$secrets/pin.txt"
cp "$packages/HalcyonDemoX64.msi" "$packages/HalcyonDemoX86.msi" "$secrets/"
# The signing service's packages: the same, signed by it with a timestamp.
for bits in X64 X86; do
  osslsigncode sign -pkcs12 "$secrets/service/signing.p12" -readpass "$secrets/service/password.txt" \
    -h sha256 -ts "$(cat "$secrets/tsa.url")" -in "$secrets/HalcyonDemo$bits.msi" \
    -out "$secrets/service-$bits.msi" >/dev/null
done
cat "$secrets/service/ca.pem" "$secrets/ca/ca.pem" >"$secrets/both-ca.pem"
# The jobs' folders, and the verifying job's own, where the signing service will put its file.
for job in ship-signed-by-file ship-signed-by-token ship-unsigned verify-signed-elsewhere; do
  mkdir -p "$rootfs$workdir/$job"
done
mkdir -p "$rootfs$workdir/verify-signed-elsewhere/signed"
# Its own /proc; /dev holds the nodes debootstrap made.
mount -t proc proc "$rootfs/proc"
mounted=("$rootfs/proc")

# The recipe: each instruction of the Containerfile, in its order.
while read -r instruction rest; do
  t=$SECONDS
  case "$instruction" in
    FROM) continue ;;
    COPY)  # COPY . DEST: the project as committed, without builds
      mkdir -p "$rootfs$copy_to"
      git -C "$root" archive HEAD | tar -x --no-same-owner -C "$rootfs$copy_to" ;;
    RUN) in_image /bin/sh -c "$rest" >"$logs/run.log" 2>&1 ||
           { echo "rehearse: RUN failed ($logs/run.log)" >&2; exit 1; } ;;
    WORKDIR) in_image mkdir -p "$workdir" ;;
    *) echo "rehearse: no rehearsal of $instruction" >&2; exit 1 ;;
  esac
  step "$instruction $rest"
  echo "   $((SECONDS - t)) s, the image now $(du -sm --exclude=proc --exclude=dev "$rootfs" | cut -f1) MB"
done < <(grep -E '^(FROM|COPY|RUN|WORKDIR) ' "$here/Containerfile")
step "the runner's token module in the image"
in_image sh -c 'apt-get update -q && apt-get install -y -q softhsm2' >"$logs/softhsm.log" 2>&1 ||
  { echo "rehearse: softhsm2 not installed in the image ($logs/softhsm.log)" >&2; exit 1; }


# job_lines JOB: the job's script lines, as written in ci-job.yml.
job_lines() { python3 -c 'import sys, yaml; print("\n".join(yaml.safe_load(open(sys.argv[1]))[sys.argv[2]]["script"]))' "$here/ci-job.yml" "$1"; }
# run_job JOB VAR=VALUE...: each line of JOB in the image, in a folder of its own under WORKDIR.
run_job() {
  local job=$1 line t text lines=()
  shift
  if ! text=$(job_lines "$job") || [ -z "$text" ]; then
    echo "rehearse: no script lines for $job in ci-job.yml" >&2
    exit 1
  fi
  mapfile -t lines <<<"$text"
  for line in "${lines[@]}"; do
    t=$SECONDS
    in_image "$@" /bin/bash -c "cd $workdir/$job && $line" >"$logs/$job.log" 2>&1 ||
      { echo "rehearse: $job failed: $line" >&2; tail -n 3 "$logs/$job.log" >&2; exit 1; }
    step "$job: ${line:0:110}..."
    echo "   $((SECONDS - t)) s; $(tail -n 1 "$logs/$job.log")"
  done
}
common=(CA_PEM=/secrets/both-ca.pem TSA_CA_PEM=/secrets/tsa/tsa.pem "TIMESTAMP_URL=$(cat "$secrets/tsa.url")")
run_job ship-signed-by-file X64_MSI=/secrets/HalcyonDemoX64.msi X86_MSI=/secrets/HalcyonDemoX86.msi \
  "${common[@]}" SIGNING_P12=/secrets/ca/signing.p12 SIGNING_PASSWORD_FILE=/secrets/ca/password.txt
run_job ship-signed-by-token X64_MSI=/secrets/HalcyonDemoX64.msi X86_MSI=/secrets/HalcyonDemoX86.msi \
  "${common[@]}" SOFTHSM2_CONF=/secrets/softhsm2.conf PKCS11_MODULE=/usr/lib/softhsm/libsofthsm2.so \
  "PKCS11_KEY=pkcs11:token=release;object=signing;type=private" PKCS11_PIN_FILE=/secrets/pin.txt
elsewhere=(X64_MSI=/secrets/service-X64.msi X86_MSI=/secrets/service-X86.msi "${common[@]}")
run_job ship-unsigned "${elsewhere[@]}"
# The signing service, between the two jobs; the verifying job finds the first one's artefacts.
step "the signing service signs the setup program"
# The artefacts are handed on inside the image; the service reads the unsigned file from there
# and writes the signed one into the folder made for it before anything ran.
in_image cp -a "$workdir/ship-unsigned/unsigned" "$workdir/verify-signed-elsewhere/"
osslsigncode sign -pkcs12 "$secrets/service/signing.p12" -readpass "$secrets/service/password.txt" \
  -h sha256 -ts "$(cat "$secrets/tsa.url")" \
  -in "$rootfs$workdir/verify-signed-elsewhere/unsigned/QvHalcyonSetup.exe" \
  -out "$logs/QvHalcyonSetup.exe" >/dev/null
cp -- "$logs/QvHalcyonSetup.exe" "$rootfs$workdir/verify-signed-elsewhere/signed/QvHalcyonSetup.exe"
run_job verify-signed-elsewhere "${elsewhere[@]}"
step "done"
rm -rf "$logs"
echo "rehearse: the recipe and every job of ci-job.yml ran; the image was $(du -sm --exclude=proc --exclude=dev --exclude=secrets --exclude=work "$rootfs" | cut -f1) MB"
