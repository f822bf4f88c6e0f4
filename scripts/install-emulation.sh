#!/usr/bin/env bash
# What the emulated tests of the shipped 32-bit program need, beyond scripts/install-deps.sh:
# Debian's wine32 (i386 architecture), qemu-user 10 from bookworm-backports, binfmt_misc
# mounted, and an i386 ELF entry that runs 32-bit programs under its static qemu-i386,
# registered and left disabled (tests/wine/i386-emulation.sh turns it on only around those
# tests). Idempotent; needs root. Works on a fresh machine and on one that has Debian 12's
# own qemu-user-static 7.2, which qemu-user 10 replaces.
#
# Why 10 and not 7.2: on a 2-core machine, 7.2 took ~140 s to make a WoW64 prefix and ~63 s
# for one run of the setup program in it, and a pure 32-bit prefix took ~580 s and its
# processes crashed; 10.0 takes ~26 s, ~5 s and ~25 s.
set -euo pipefail
# shellcheck source=apt-install.sh
. "$(dirname "$0")/apt-install.sh"
sudo=""
[ "$(id -u)" -eq 0 ] || sudo=sudo
codename=$(. /etc/os-release && echo "${VERSION_CODENAME:-}")
[ "$codename" = bookworm ] || { echo "install-emulation: made for Debian 12 (bookworm), not '$codename'" >&2; exit 1; }
backports=$codename-backports

# The backports suite, from the mirror the machine already uses for Debian itself. apt never
# takes a package from backports unless it is asked for by name (-t), so nothing else moves.
sources=/etc/apt/sources.list.d/$backports.sources
if [ ! -f "$sources" ] && ! grep -rqs "^[^#]*$backports" /etc/apt/sources.list /etc/apt/sources.list.d/; then
  mirror=$(debian_mirror "$codename")
  [ -n "$mirror" ] || { echo "install-emulation: no apt source for $codename to take the mirror from" >&2; exit 1; }
  printf 'Types: deb\nURIs: %s\nSuites: %s\nComponents: main\nSigned-By: /usr/share/keyrings/debian-archive-keyring.gpg\n' \
    "$mirror" "$backports" | $sudo tee "$sources" >/dev/null
  DEBIAN_FRONTEND=noninteractive $sudo apt-get update -q
fi

# What this script brings is written down, so that scripts/unmake-machine.sh takes away that
# and nothing the machine had before: the i386 architecture when it was not configured, each
# i386 package that was not installed, and qemu-user when it was not at 10.
state=/var/lib/quenvar-halcyon-setup
$sudo mkdir -p "$state"
i386_packages() { dpkg-query -W -f='${Package}:${Architecture} ${Status}\n' 2>/dev/null | awk '$1 ~ /:i386$/ && $4 == "installed" { print $1 }' | sort; }
dpkg --print-foreign-architectures | grep -qx i386 || $sudo touch "$state/added-i386-architecture"
i386_before=$(i386_packages)
install_missing install-emulation wine32:i386
comm -13 <(echo "$i386_before") <(i386_packages) | $sudo tee -a "$state/added-i386-packages" >/dev/null
qemu_version() { dpkg-query -W -f='${Version}' qemu-user 2>/dev/null || true; }
if ! dpkg --compare-versions "$(qemu_version)" ge 1:10; then
  [ -n "$(qemu_version)" ] || $sudo touch "$state/added-qemu-user"
  echo "install-emulation: installing qemu-user from $backports"
  DEBIAN_FRONTEND=noninteractive $sudo apt-get update -q
  # Without qemu-user-binfmt, which would register entries of its own (all on), and with
  # Debian 12's qemu-user-static removed rather than upgraded to 10's transitional package,
  # which depends on qemu-user-binfmt.
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -q --no-install-recommends \
    -t "$backports" qemu-user qemu-user-static-
fi
qemu=/usr/bin/qemu-i386
[ -x "$qemu" ] || { echo "install-emulation: $qemu is missing after installing qemu-user" >&2; exit 1; }

binfmt=/proc/sys/fs/binfmt_misc
[ -e "$binfmt/register" ] || $sudo mount -t binfmt_misc binfmt_misc "$binfmt"
entry=$binfmt/qemu-i386
# Registered anew each time: with the F flag the kernel keeps the interpreter file that was
# opened at registration, so an entry made before qemu was upgraded or replaced would still
# run the old one.
[ -e "$entry" ] && echo -1 | $sudo tee "$entry" >/dev/null
# 32-bit little-endian ELF executables and shared objects (qemu's own magic and mask). F: the
# interpreter is opened now, so it works in any mount namespace.
magic='\x7fELF\x01\x01\x01\x00\x00\x00\x00\x00\x00\x00\x00\x00\x02\x00\x03\x00'
mask='\xff\xff\xff\xff\xff\xfe\xfe\x00\xff\xff\xff\xff\xff\xff\xff\xff\xfe\xff\xff\xff'
echo ":qemu-i386:M::$magic:$mask:$qemu:F" | $sudo tee "$binfmt/register" >/dev/null
echo 0 | $sudo tee "$entry" >/dev/null
echo "install-emulation: wine32 and qemu-user $(qemu_version) installed, $entry registered on $qemu and disabled"
