#!/usr/bin/env bash
# A DLL of each name on the list of DLLs that a run loads later by name is planted beside a
# program, with Wine told to prefer a DLL found on the search path over its own for that
# name. After the search restriction of the setup program's start-up (--normal) and after its
# fallback for a Windows without SetDefaultDllDirectories (--fallback), loading the name must
# give the system folder's DLL and load no plant; without any restriction (--none) the plant
# is loaded, so the test can fail. One name at a time: Wine's own start-up loads some of them
# before the program runs, or hangs with their plant preferred, which Windows, whose start-up
# DLLs are known DLLs, does not; such a name is reported and left out.
#   planted-dlls.sh PROBE_EXE PLANTED_DLL WORK_DIR
set -u
# shellcheck source=planted-prologue.sh
. "$(dirname "$0")/planted-prologue.sh"
# shellcheck source=/dev/null
. "$QV_TESTBED/env"
# The probe's own system folder: a 32-bit program's in a WoW64 prefix is syswow64.
system=system32
[ "$QV_PREFIX_KIND" = wow64 ] && system=syswow64
mapfile -t names < <("$here/wine-run.sh" "$work/probe.exe" --list 2>/dev/null | tr -d '\r')
[ "${#names[@]}" -ge 20 ] || { echo "FAIL: the probe listed ${#names[@]} names"; exit 1; }
base_overrides=$WINEDLLOVERRIDES

# run MODE NAME [SECONDS]: runs the probe with the plant of NAME preferred; sets $output to
# what it printed (nothing when it hung) and $loaded to yes when the plant was loaded.
run() {
  rm -f "$marker"
  output=$(cd "$work" && WINEDLLOVERRIDES="${2%.dll}=n,b;$base_overrides" timeout "${3:-30}" \
             "$here/wine-run.sh" probe.exe "$1" "$2" 2>/dev/null | tr -d '\r')
  loaded=no
  [ -e "$marker" ] && loaded=yes
}

failed=0
shown=0
for name in "${names[@]}"; do
  if [ ! -e "$WINEPREFIX/drive_c/windows/$system/$name" ]; then
    echo "$name: not in Wine's system folder, so never loaded by the system here; left out"
    continue
  fi
  rm -f "$work"/*.dll
  cp "$planted" "$work/$name"
  run --start "$name" 10
  if [ -z "$output" ]; then
    # Seen with crypt32, bcrypt and version: the process hangs with such a plant preferred.
    echo "$name: Wine does not start a program with this plant preferred; left out"
    continue
  fi
  if [ "$loaded" = yes ]; then
    echo "$name: Wine's own start-up loads it before the program runs; left out"
    continue
  fi
  run --none "$name"
  none=$loaded
  [ "$none" = yes ] && shown=$((shown + 1))
  for mode in --normal --fallback; do
    run "$mode" "$name"
    if [ "$loaded" = yes ] || ! grep -qiE "^$name C:\\\\windows\\\\$system\\\\" <<<"$output"; then
      echo "FAIL: $name $mode: $output (plant loaded: $loaded)"
      failed=$((failed + 1))
    fi
  done
  echo "$name: unrestricted the plant is loaded: $none; --normal and --fallback: the system folder's"
done
echo "$shown names whose plant loads without a restriction and never with one"
[ "$shown" -ge 10 ] || { echo "FAIL: fewer than 10 names could show the plant working"; failed=$((failed + 1)); }
echo "planted DLLs: $((failed == 0 ? 1 : 0)) passed, $((failed == 0 ? 0 : 1)) failed"
[ "$failed" -eq 0 ]
