#!/usr/bin/env bash
# Checks that this machine has what the test suites need before any of them starts, and
# stops with one line naming what is missing and the script that installs it. The
# QV_NEED_* variables name other paths (for the check's own test).
set -u
locale_name=${QV_NEED_LOCALE:-ja_JP.UTF-8}
entry=${QV_NEED_BINFMT_ENTRY:-/proc/sys/fs/binfmt_misc/qemu-i386}
qemu=${QV_NEED_QEMU:-/usr/bin/qemu-i386}
free_gb=${QV_NEED_FREE_GB:-10}
build=${QV_NEED_BUILD_DIR:-$(cd "$(dirname "$0")/.." && pwd)/build}

missing=()
need() {  # need WHAT SCRIPT TEST...: WHAT is missing unless TEST succeeds
  local what=$1 script=$2
  shift 2
  "$@" >/dev/null 2>&1 || missing+=("$what ($script)")
}
has_locale() { locale -a 2>/dev/null | grep -qix "${locale_name%.*}.utf-\?8"; }
# The entry must exist and run the qemu that is installed now (F flag: opened at registration).
entry_on_qemu() { grep -qx "interpreter $qemu" "$entry"; }
# df's available 1K blocks of the nearest existing folder to build/.
has_free_disk() {
  local dir=$build
  while [ ! -d "$dir" ]; do dir=$(dirname "$dir"); done
  [ "$(df -Pk "$dir" | awk 'NR == 2 { print $4 }')" -ge $((free_gb * 1024 * 1024)) ]
}

need "the $locale_name locale" scripts/install-deps.sh has_locale
need "wine64" scripts/install-deps.sh test -x "${QV_NEED_WINE64:-/usr/lib/wine/wine64}"
need "wine32" scripts/install-emulation.sh test -x "${QV_NEED_WINE32:-/usr/lib/wine/wine}"
need "$qemu" scripts/install-emulation.sh test -x "$qemu"
need "the i386 binfmt entry on $qemu" scripts/install-emulation.sh entry_on_qemu
need "Xvfb" scripts/install-deps.sh test -x "${QV_NEED_XVFB:-/usr/bin/Xvfb}"
need "xdotool" scripts/install-deps.sh test -x "${QV_NEED_XDOTOOL:-/usr/bin/xdotool}"
# Samba's access check, which judges the program's security descriptors.
need "Samba's access check (python3-samba)" scripts/install-deps.sh \
  "${QV_NEED_PYTHON:-/usr/bin/python3}" -c "from samba import security; security.access_check"
# A PKCS#11 token in software, for signing with a key that never leaves a token.
need "SoftHSM and pkcs11-tool (softhsm2, opensc)" scripts/install-deps.sh \
  test -f "${QV_NEED_SOFTHSM:-/usr/lib/softhsm/libsofthsm2.so}" -a -x /usr/bin/pkcs11-tool
need "$free_gb GB free disk for $build" "free some" has_free_disk

if [ ${#missing[@]} -gt 0 ]; then
  joined=$(printf '%s, ' "${missing[@]}")
  echo "check-testbed: missing ${joined%, }; the tests need them" >&2
  exit 1
fi
echo "check-testbed: the locale, wine64, wine32, qemu-i386 and its binfmt entry, Xvfb, xdotool, Samba's access check, SoftHSM and $free_gb GB of disk are there"
