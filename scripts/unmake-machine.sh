#!/usr/bin/env bash
# Undoes what scripts/install-deps.sh and scripts/install-emulation.sh made on this machine,
# so that the README's commands can be rehearsed as on a new one: the Japanese locale (from
# /etc/locale.gen and the locale archive), the i386 binfmt entry, the bookworm-backports apt
# source, and this checkout's build folder. With --packages, the emulation's packages go too:
# those that install-emulation.sh wrote down as its own (wine32 and the i386 packages it
# brought, the i386 architecture where it added it, qemu-user where the machine had none),
# about 1 GB that the next test command installs again; what the machine had before stays. The
# packages of install-deps.sh stay; they are Debian's own, and the scripts install each one
# that is missing. Needs root or sudo.
#   scripts/unmake-machine.sh [--packages]
set -euo pipefail
cd "$(dirname "$0")/.."
rm -rf build
sudo=""
[ "$(id -u)" -eq 0 ] || sudo=sudo
$sudo localedef --delete-from-archive ja_JP.utf8 2>/dev/null || true
$sudo sed -i 's/^ja_JP.UTF-8 UTF-8$/# ja_JP.UTF-8 UTF-8/' /etc/locale.gen
entry=/proc/sys/fs/binfmt_misc/qemu-i386
[ -e "$entry" ] && echo -1 | $sudo tee "$entry" >/dev/null
$sudo rm -f /etc/apt/sources.list.d/bookworm-backports.sources
state=/var/lib/quenvar-halcyon-setup
if [ "${1:-}" = --packages ]; then
  installed() { dpkg-query -W -f='${Status}' "$1" 2>/dev/null | grep -q 'install ok installed'; }
  brought=()
  if [ -f "$state/added-i386-packages" ]; then
    while read -r package; do
      [ -n "$package" ] && installed "$package" && brought+=("$package")
    done <"$state/added-i386-packages"
  fi
  [ -f "$state/added-qemu-user" ] && installed qemu-user && brought+=(qemu-user)
  # Apt counts the i386 C library as essential, though nothing of the machine's own uses it;
  # only what this project brought is on the list.
  [ ${#brought[@]} -eq 0 ] || DEBIAN_FRONTEND=noninteractive $sudo apt-get purge -y -q --allow-remove-essential "${brought[@]}"
  # The whole package list before grep -q: under pipefail an early grep fails the pipe (SIGPIPE).
  if [ -f "$state/added-i386-architecture" ] && dpkg --print-foreign-architectures | grep -qx i386 &&
     ! grep -q '^i386 .* installed$' <<<"$(dpkg-query -W -f='${Architecture} ${Status}\n' 2>/dev/null)"; then
    $sudo dpkg --remove-architecture i386
  fi
  $sudo rm -rf "$state"
  DEBIAN_FRONTEND=noninteractive $sudo apt-get update -q
fi
echo "unmake-machine: the locale, the binfmt entry, the backports source, build/${1:+ and the emulation packages} are gone"
