#!/usr/bin/env bash
# Undoes what scripts/install-deps.sh and scripts/install-emulation.sh made on this machine,
# so that the README's commands can be rehearsed as on a new one: the Japanese locale (from
# /etc/locale.gen and the locale archive), the i386 binfmt entry, the bookworm-backports apt
# source, and this checkout's build folder. With --packages, the emulation's packages go too
# (wine32 and the i386 architecture, qemu-user from backports): about 1 GB that the next test
# command installs again. The packages of install-deps.sh stay; they are Debian's own, and
# the scripts install each one that is missing. Needs root or sudo.
#   scripts/unmake-machine.sh [--packages]
set -euo pipefail
cd "$(dirname "$0")/.."
sudo=""
[ "$(id -u)" -eq 0 ] || sudo=sudo
$sudo localedef --delete-from-archive ja_JP.utf8 2>/dev/null || true
$sudo sed -i 's/^ja_JP.UTF-8 UTF-8$/# ja_JP.UTF-8 UTF-8/' /etc/locale.gen
entry=/proc/sys/fs/binfmt_misc/qemu-i386
[ -e "$entry" ] && echo -1 | $sudo tee "$entry" >/dev/null
$sudo rm -f /etc/apt/sources.list.d/bookworm-backports.sources
if [ "${1:-}" = --packages ]; then
  DEBIAN_FRONTEND=noninteractive $sudo apt-get purge -y -q 'wine32:i386' qemu-user
  DEBIAN_FRONTEND=noninteractive $sudo apt-get autoremove -y -q --purge
  # What wine32 brought of the i386 architecture and autoremove keeps (its C library), then
  # the architecture itself.
  mapfile -t i386 < <(dpkg-query -W -f='${Package}:${Architecture}\n' 2>/dev/null | grep ':i386$')
  # Apt counts the i386 C library as essential, though nothing of the machine's own uses it.
  [ ${#i386[@]} -eq 0 ] || DEBIAN_FRONTEND=noninteractive $sudo apt-get purge -y -q --allow-remove-essential "${i386[@]}"
  $sudo dpkg --remove-architecture i386
  DEBIAN_FRONTEND=noninteractive $sudo apt-get update -q
fi
rm -rf build
echo "unmake-machine: the locale, the binfmt entry, the backports source, build/${1:+ and the emulation packages} are gone"
