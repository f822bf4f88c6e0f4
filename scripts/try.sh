#!/usr/bin/env bash
# Tries a shipped setup program the way an end user would, before release: on a fresh 64-bit
# Windows (a WoW64 Wine prefix, where the program runs as 32-bit code) and a fresh 32-bit
# Windows (a pure 32-bit prefix), the 32-bit code under the emulation the tests use. It
# answers the program's boxes as a user would (Yes to the upgrade question, OK to an "Error"
# box), keeps each screen as a picture, and prints per Windows the exit code, the boxes seen,
# the product code installed (read from the package the program carries for that Windows),
# the cache folder and the package kept. With --older it installs those packages first (each
# where its platform can go: an x64 package on 64-bit Windows only), so that the upgrade
# question shows. A package's own wizard pages are kept as pictures but not clicked: with
# QV_TESTBED_DISPLAY=:0 they appear on your display to click. A failed install is shown with
# Windows Installer's log of the same package and properties, installed once more by msiexec.
#   scripts/try.sh SETUP.exe [--older OLD.msi]... [OUTDIR]      (OUTDIR default: ./try-out)
# Exit code 0 when the product was installed on both Windows, 1 otherwise (a package without a
# ProductCode is refused before anything runs), 2 wrong arguments.
# Each picture has beside it a line naming the window it was taken for and where that window
# lay (caption<TAB>WxH+X+Y). A run still going after 240 s (a wizard nobody clicks) is stopped
# and reported as not installed, with the last picture of the screen it stopped on.
# QV_TEMPLATES (as the tests set it): each prefix is a copy of a new one made there first.
# Needs what scripts/install-deps.sh --try installs, root, and Xvfb or the display named by
# QV_TESTBED_DISPLAY; checks them first. Takes about two minutes.
set -uo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bed_scripts=$root/tests/wine
python=/usr/bin/python3
fail() { echo "try: $*" >&2; exit 1; }
usage() { sed -n 's/^#   \{0,1\}//p' "$0" | sed -n '/scripts\/try.sh/p' >&2; exit 2; }

setup="" out="" older=()
while [ $# -gt 0 ]; do
  case "$1" in
    --older) [ $# -ge 2 ] || usage; older+=("$2"); shift 2 ;;
    -*) usage ;;
    *) if [ -z "$setup" ]; then setup=$1; elif [ -z "$out" ]; then out=$1; else usage; fi; shift ;;
  esac
done
[ -n "$setup" ] || usage
out=${out:-try-out}
for file in "$setup" "${older[@]}"; do [ -f "$file" ] || fail "$file: no such file"; done
missing=()
for tool in /usr/lib/wine/wine64 /usr/lib/wine/wine /usr/bin/qemu-i386 /usr/bin/xdotool /usr/bin/import /usr/bin/msiinfo; do
  [ -x "$tool" ] || missing+=("$tool")
done
"$python" -c 'import pefile' 2>/dev/null || missing+=("python3-pefile")
if [ -n "${QV_TESTBED_DISPLAY:-}" ]; then
  DISPLAY=$QV_TESTBED_DISPLAY xdotool getdisplaygeometry >/dev/null 2>&1 || missing+=("the display $QV_TESTBED_DISPLAY (QV_TESTBED_DISPLAY)")
else
  [ -x /usr/bin/Xvfb ] || missing+=("/usr/bin/Xvfb")
fi
binfmt=/proc/sys/fs/binfmt_misc
if ! grep -qs "^binfmt_misc $binfmt " /proc/mounts; then
  missing+=("binfmt_misc at $binfmt (in a container: run it with --privileged)")
elif [ ! -e "$binfmt/qemu-i386" ]; then
  missing+=("the i386 binfmt entry")
elif [ ! -w "$binfmt/qemu-i386" ]; then
  missing+=("the right to switch the i386 binfmt entry (in a container: run it with --privileged)")
fi
# The emulation's switch is root's.
[ "$(id -u)" -eq 0 ] || missing+=("root")
[ ${#missing[@]} -eq 0 ] ||
  fail "missing $(printf '%s, ' "${missing[@]}" | sed 's/, $//'); scripts/install-deps.sh --try installs what can be installed"
setup=$(realpath "$setup")
mkdir -p -- "$out" || fail "$out: cannot be created"
# Pictures, logs and the packages are written there as root: a folder nobody else can change.
# shellcheck source=private-folder.sh
. "$root/scripts/private-folder.sh"
why=$(private_folder "$out") || fail "$out: $why; give a folder of your own"
out=$(realpath -- "$out")
for ((i = 0; i < ${#older[@]}; i++)); do older[i]=$(realpath "${older[i]}"); done

# shellcheck source=msi-property.sh
. "$root/scripts/msi-property.sh"
msi_platform() { msiinfo suminfo "$1" 2>/dev/null | sed -n 's/^Template: \([^;]*\);.*/\1/p'; }
guid='^\{[0-9A-Fa-f]{8}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{12}\}$'
for id in 129 130; do
  "$python" "$root/scripts/embedded_package.py" "$setup" "$id" "$out/package-$id.msi" >/dev/null 2>&1 ||
    fail "$setup: no package $id in it (not a setup program of this project?)"
  # Without it, nothing tells whether the package was installed.
  [[ "$(msi_property "$out/package-$id.msi" ProductCode)" =~ $guid ]] ||
    fail "$setup: package $id has no ProductCode (is it a Windows Installer package?)"
done

"$bed_scripts/i386-emulation.sh" on || exit 1
bed=""
# The program runs from a scratch folder of its own, never the caller's: Wine's automation
# leaves a copy of the package, named 0, in the current folder at each property read.
scratch=$(mktemp -d) || fail "no scratch folder"
trap '[ -n "$bed" ] && "$bed_scripts/testbed.sh" stop "$bed"; "$bed_scripts/i386-emulation.sh" off; rm -rf "$scratch"' EXIT

# watch PID KIND: while the program runs, keeps each new screen as a picture and answers the
# program's boxes: Yes to the question (captioned as the product), OK to an "Error" box. The
# screen as it is now is kept every 10 s, for a run that is stopped.
watch() {
  local pid=$1 kind=$2 n=0 seen=" " window name last=$SECONDS
  while kill -0 "$pid" 2>/dev/null; do
    if [ $((SECONDS - last)) -ge 10 ]; then
      import -window root "$out/$kind-last-screen.png" 2>/dev/null
      last=$SECONDS
    fi
    for window in $(xdotool search --onlyvisible --name '.' 2>/dev/null); do
      name=$(xdotool getwindowname "$window" 2>/dev/null) || continue
      [[ "$seen" == *" $window:$name "* ]] && continue
      seen+="$window:$name "
      sleep 0.5
      n=$((n + 1))
      import -window root "$out/$kind-screen-$n.png" 2>/dev/null
      (eval "$(xdotool getwindowgeometry --shell "$window" 2>/dev/null)"
       printf '%s\t%sx%s+%s+%s\n' "$name" "${WIDTH:-?}" "${HEIGHT:-?}" "${X:-?}" "${Y:-?}") >"$out/$kind-screen-$n.txt"
      case "$name" in
        "Quenvar Halcyon") xdotool key --window "$window" y 2>/dev/null
                           sleep 1
                           xdotool key --window "$window" Return 2>/dev/null ;;
        Error) xdotool key --window "$window" Return 2>/dev/null ;;
      esac
    done
    sleep 0.3
  done
}

# try_on KIND PACKAGE_ID BITS LABEL: one Windows, from a fresh prefix to the report.
try_on() {
  local kind=$1 id=$2 bits=$3 label=$4
  local package=$out/package-$id.msi product
  product=$(msi_property "$package" ProductCode)
  echo "== $label"
  bed=$out/$kind-prefix
  "$bed_scripts/testbed.sh" start "$bed" "$kind" ${QV_TEMPLATES:+"$QV_TEMPLATES/$kind"} >"$out/$kind-testbed.log" 2>&1 ||
    { echo "   no Wine prefix (see $out/$kind-testbed.log)"; return 1; }
  # shellcheck source=/dev/null
  . "$bed/env"
  local wine=$QV_WINE old n=0
  for old in "${older[@]}"; do
    n=$((n + 1))
    # A 32-bit Windows takes Intel packages (or those that name no platform) only.
    local platform
    platform=$(msi_platform "$old")
    if [ "$bits" = x86 ] && [ -n "$platform" ] && [ "$platform" != Intel ]; then
      echo "   older version: $(basename "$old") is for $platform, not this Windows"
      continue
    fi
    if "$wine" msiexec /i "Z:${old//\//\\}" /qn /l*v "Z:${out//\//\\}\\$kind-older-$n.log" >/dev/null 2>&1; then
      echo "   older version: $(basename "$old") installed ($(msi_property "$old" ProductCode))"
    else
      echo "   older version: $(basename "$old") failed to install (log: $out/$kind-older-$n.log)"
    fi
  done
  (cd "$scratch" && WINEDEBUG=trace+msgbox,trace+msi timeout "$QV_RUN_SECONDS" "$wine" "$setup" \
     >"$out/$kind.out" 2>"$out/$kind.trace") &
  local pid=$!
  watch "$pid" "$kind"
  wait "$pid"
  local status=$? fields=$bed_scripts/trace_fields.py
  echo "   exit code: $status$([ "$status" = 124 ] && echo " (still running after $QV_RUN_SECONDS s: stopped; the screen then: $out/$kind-last-screen.png)")"
  "$python" "$fields" "$out/$kind.trace" boxes | while IFS= read -r box; do echo "   box: $box"; done
  local installed=no
  "$wine" reg query "HKLM\\Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\$product" >/dev/null 2>&1 &&
    installed=yes
  echo "   product $product (the $bits package's ProductCode) installed: $installed"
  local path folder
  path=$("$python" "$fields" "$out/$kind.trace" install-path)
  if [ -n "$path" ]; then
    folder=${path%\\*}
    local unix=$WINEPREFIX/drive_c${path#C:}
    unix=${unix//\\//}
    echo "   cache folder: $folder"
    echo "   package kept: $path, $(stat -c %s "$unix" 2>/dev/null || echo "?") bytes,$(cmp -s "$unix" "$package" && echo " equal to" || echo " NOT equal to") the embedded $bits package"
    echo "   property string: $("$python" "$fields" "$out/$kind.trace" install-properties)"
  else
    echo "   Windows Installer was not called"
  fi
  if [ "$installed" = no ] && [ -n "$path" ]; then
    # The same package and properties once more, quietly, with Windows Installer's log: from
    # a batch file, whose line reaches msiexec as it is written.
    local log=$out/$kind-msiexec.log
    printf 'msiexec /i "%s" %s /qn /l*v "Z:%s"\r\n' "$path" \
      "$("$python" "$fields" "$out/$kind.trace" install-properties)" "${log//\//\\}" >"$out/$kind-msiexec.bat"
    "$wine" cmd /c "Z:${out//\//\\}\\$kind-msiexec.bat" >/dev/null 2>&1
    if [ -s "$log" ]; then
      echo "   Windows Installer's log of the same install, once more by msiexec: $log"
      # Windows writes it in UTF-16 (with a byte-order mark), Wine in ANSI.
      if [ "$(head -c 2 "$log" | od -An -tx1 | tr -d ' ')" = fffe ]; then
        iconv -f UTF-16 -t UTF-8 "$log"
      else
        cat "$log"
      fi | tr -d '\r' | grep -m 3 -E 'Error [0-9]|Return value [^1]' | sed 's/^/     /'
    else
      echo "   no log from msiexec (its command: $out/$kind-msiexec.bat)"
    fi
  fi
  echo "   screens: $(ls "$out/$kind"-screen-*.png 2>/dev/null | tr '\n' ' ')"
  "$bed_scripts/testbed.sh" remove "$bed"
  bed=""
  [ "$installed" = yes ]
}

failed=()
try_on wow64 129 x64 "64-bit Windows (WoW64 prefix; the program runs as 32-bit code)" || failed+=("64-bit Windows")
try_on win32 130 x86 "32-bit Windows (pure 32-bit prefix)" || failed+=("32-bit Windows")
if [ ${#failed[@]} -gt 0 ]; then
  echo "try: not installed on $(printf '%s, ' "${failed[@]}" | sed 's/, $//'); pictures and logs in $out"
  exit 1
fi
echo "try: installed on 64-bit and 32-bit Windows; pictures and logs in $out"
