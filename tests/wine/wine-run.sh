#!/usr/bin/env bash
# ctest's emulator for the Windows test executables: runs one in the test bed's prefix, with
# its display, under the bed's loader; in an emulated bed (wow64, win32) with the i386 binfmt
# entry on for that run only. Fails, saying why, when there is no test bed.
set -u
here=$(cd "$(dirname "$0")" && pwd)
testbed=${QV_TESTBED:-}
if [ -z "$testbed" ] || [ ! -f "$testbed/env" ]; then
  echo "wine-run: no Wine test bed (QV_TESTBED='$testbed'); run the tests through ctest so that wine_testbed_start makes one" >&2
  exit 2
fi
# shellcheck source=/dev/null
. "$testbed/env"
# QV_LOCALE: another Unix locale for this program, and with it another ANSI code page.
if [ -n "${QV_LOCALE:-}" ]; then
  export LANG=$QV_LOCALE LC_ALL=$QV_LOCALE
fi
wine=${QV_WINE:-/usr/lib/wine/wine64}
if [ ! -x "$wine" ]; then
  echo "wine-run: $wine is missing; scripts/install-deps.sh installs wine64 (and install-emulation.sh wine32)" >&2
  exit 2
fi
if [ "${QV_PREFIX_KIND:-win64}" != win64 ]; then
  exec "$here/with-i386-emulation.sh" "$wine" "$@"
fi
exec "$wine" "$@"
