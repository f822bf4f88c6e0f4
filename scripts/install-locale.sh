#!/usr/bin/env bash
# install-locale.sh NAME.UTF-8: makes a UTF-8 locale the Debian way, so that it stays: listed
# in /etc/locale.gen and built by locale-gen. A locale made by localedef alone is lost at the
# next upgrade or reinstall of the locales package (libc6:i386 brings one), whose scripts
# rebuild the archive from /etc/locale.gen and nothing else. Idempotent; needs root or sudo.
set -euo pipefail
name=$1
gen=/etc/locale.gen
line="$name UTF-8"
sudo=""
[ "$(id -u)" -eq 0 ] || sudo=sudo
# locale -a spells ja_JP.UTF-8 as ja_JP.utf8.
listed=$(locale -a 2>/dev/null | grep -cix "${name%.*}.utf-\?8" || true)
if grep -qx "$line" "$gen" 2>/dev/null && [ "$listed" -gt 0 ]; then
  echo "install-locale: $name is listed and built"
  exit 0
fi
if ! grep -qx "$line" "$gen" 2>/dev/null; then
  # Uncomment the line the package wrote, or add it.
  if grep -qx "# *$line" "$gen" 2>/dev/null; then
    $sudo sed -i "s/^# *$line\$/$line/" "$gen"
  else
    echo "$line" | $sudo tee -a "$gen" >/dev/null
  fi
fi
$sudo locale-gen
locale -a | grep -qix "${name%.*}.utf-\?8" || { echo "install-locale: $name is missing after locale-gen" >&2; exit 1; }
echo "install-locale: $name listed in $gen and built"
