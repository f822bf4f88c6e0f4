#!/usr/bin/env bash
# Installs, from Debian's packages only, what the project needs. Idempotent and
# non-interactive; does nothing when all packages are already there. Needs root (or sudo)
# only for apt-get.
#   scripts/install-deps.sh          everything the builds and tests need
#   scripts/install-deps.sh --ship   only what scripts/ship.sh needs: the i686 compiler, CMake
#                                    and Ninja, msitools and python3-pefile for the package and
#                                    file checks, osslsigncode and the PKCS#11 engine to sign
#   scripts/install-deps.sh --try    only what scripts/try.sh needs: Wine, Xvfb, xdotool,
#                                    ImageMagick, msitools, python3-pefile, and the emulation
#                                    (scripts/install-emulation.sh: wine32 and qemu-user)
set -euo pipefail
# shellcheck source=apt-install.sh
. "$(dirname "$0")/apt-install.sh"
ship=(cmake ninja-build python3 python3-pefile msitools g++-mingw-w64-i686-posix
      osslsigncode openssl ca-certificates libengine-pkcs11-openssl)
case "${1:-}" in
  --ship) install_missing install-deps "${ship[@]}"; exit 0 ;;
  --try)
    install_missing install-deps wine64 xvfb xdotool imagemagick msitools python3 python3-pefile
    exec "$(dirname "$0")/install-emulation.sh" ;;
  "") ;;
  *) echo "usage: $0 [--ship | --try]" >&2; exit 2 ;;
esac
install_missing install-deps "${ship[@]}" \
  pkg-config g++ g++-mingw-w64-x86-64-posix mingw-w64-tools \
  wine64 wixl libmsi-dev libglib2.0-dev \
  xvfb xdotool imagemagick \
  googletest clang libclang-rt-14-dev valgrind \
  locales python3-samba softhsm2 opensc
# A Japanese locale: under it Wine's ANSI code page is 932 (Shift-JIS), for the path tests.
"$(dirname "$0")/install-locale.sh" ja_JP.UTF-8
