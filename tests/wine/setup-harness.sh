# What the Wine scripts that run the setup program share (sourced). The caller sets
# here (this folder), work (its work folder), list_products (list_products.exe) and
# packages (the fixture packages' folder) first. The environment chooses:
#   QV_PREFIX_KIND  win64 (default), wow64 or win32: the prefix (testbed.sh); the last two
#                   run 32-bit code and need the i386 binfmt entry on
#   QV_PACKAGE      x64 (default) or x86: the package the program must pick
#   QV_STANDARD_USER  standard_user.exe, which run_setup starts the program through when
#                   $road is "standard" (Wine's own token is an elevated administrator's)
# shellcheck shell=bash
wine=/usr/lib/wine/wine64  # until start_prefix names the prefix's own loader
kind=${QV_PREFIX_KIND:-win64}
bits=${QV_PACKAGE:-x64}
readonly kind bits
# The file the program extracts, and where a 32-bit program's system DLLs come from in a
# WoW64 prefix.
readonly FILE=QvHalcyonSetupEN$bits.msi
if [ "$kind" = wow64 ]; then system_folder=syswow64; else system_folder=system32; fi
readonly system_folder
# shellcheck source=boxes.sh
. "$here/boxes.sh"

# The fresh-install property string, the text of the upgrade question, and the Error box
# (as trace_fields.py prints it) when a file stands where the cache folder should be, in a
# standard run (an elevated one sets it aside).
readonly FRESH='ACTION=INSTALL QVSTSDATA=""'
readonly CACHE_BLOCKED_BOX="'C:\ProgramData\MSI Cache' is a file, not a folder; no package is written to it. Run the setup program once as an administrator: it sets the file aside and makes a folder that only administrators can change."
readonly QUESTION='The installer has detected that an older version of the program is installed on this machine. The installer will now remove the old version and replace it with the new one. All settings will be retained.\nDo you want to continue?'

# shellcheck source=../checks.sh
. "$here/../checks.sh"

# start_prefix DIR: a fresh Wine prefix of the kind (testbed.sh), wineserver and display in
# DIR, a copy of the test run's template of the kind ($QV_TEMPLATES/<kind>, made by the first
# test that needs it) when QV_TEMPLATES is set; the artefacts of its runs go to $art.
# $after_stop, when set, runs after the prefix stops, also on exit.
start_prefix() {
  bed=$1
  local template=${QV_TEMPLATES:+$QV_TEMPLATES/$kind}
  "$here/testbed.sh" start "$bed" "$kind" ${template:+"$template"} >/dev/null ||
    { echo "FAIL: no Wine prefix in $bed"; exit 1; }
  trap '"$here/testbed.sh" stop "$bed"; ${after_stop:-:}' EXIT
  # shellcheck source=/dev/null
  . "$bed/env"
  wine=$QV_WINE
  mkdir -p "$art"
}
stop_prefix() {
  "$here/testbed.sh" stop "$bed"
  ${after_stop:-:}
  trap - EXIT
}
# remove_if_passed SINCE DIR...: after a stopped prefix, removes the prefix folders DIR... when
# no check has failed since the failure count SINCE; a failure keeps them for inspection.
remove_if_passed() {
  local since=$1
  shift
  [ "$failures" -eq "$since" ] && rm -rf "$@"
  return 0
}

# fixture NAME: the name of the fixture package NAME (an x64 package) for the package's
# bitness: a pure 32-bit Windows installs no x64 package.
fixture() { if [ "$bits" = x86 ]; then echo "${1}X86"; else echo "$1"; fi; }
# shellcheck source=../../scripts/msi-property.sh
. "$here/../../scripts/msi-property.sh"
product_code() { msi_property "$packages/$1.msi" ProductCode; }
windows_path() { local p=${1//\//\\}; echo "Z:$p"; }
unix_path() { local p=${1#C:}; p=${p//\\//}; echo "$WINEPREFIX/drive_c$p"; }
# msi_install PACKAGE [PROPERTY=VALUE...]: installs a fixture as the machine's earlier state,
# with its log in the artefacts. Once, in a prefix copied from a template a moment before, the install failed
# without a trace (a rehearsal of the whole test command, not seen again in the runs after):
# a failed install is tried once more, and both logs are kept.
msi_install() {
  local log try
  for try in 1 2; do
    log=$art/msiexec-$(basename "$1" .msi)-$try.log
    "$wine" msiexec /i "$(windows_path "$1")" "${@:2}" /qn /l*v "$(windows_path "$log")" >/dev/null 2>&1 &&
      return 0
    [ "$try" = 1 ] && echo "msiexec /i $(basename "$1") failed: once more (log: $log)" && sleep 2
  done
  return 1
}
msi_remove() { "$wine" msiexec /x "$1" /qn >/dev/null 2>&1; }
# products: list_products' lines. A listing that fails (seen once under load: an empty list
# right after a listing that held the product) is tried again, its reason kept in the
# artefacts; after three failures the marker line makes every comparison fail.
products() {
  local out try
  for try in 1 2 3; do
    out=$("$wine" "$list_products" 2>>"$art/list_products.err") && { tr -d '\r' <<<"$out"; return 0; }
    sleep 1
  done
  echo "(list_products failed three times: $art/list_products.err)"
}
installed() { products | cut -f1 | sort | tr '\n' ' '; }
is_installed() {
  local list
  list=$(installed)
  if [[ $list == "(list_products failed"* ]]; then echo "unknown: $list"
  elif grep -q "$1" <<<"$list"; then echo yes
  else echo no; fi
}
received() {  # received PRODUCT NAME: the property value the package recorded
  "$wine" reg query "HKLM\\Software\\Quenvar\\Halcyon\\Received\\$1" /v "$2" 2>/dev/null | tr -d '\r' |
    sed -n "s/^ *$2 *REG_SZ *//p"
}
field() { python3 "$here/trace_fields.py" "$art/$run.trace" "$1"; }

# run_setup EXE NAME [KEY...] -- [ARGS...]: runs the setup program EXE from $from (default
# $work) with
# Windows Installer's calls and the boxes traced, and answers one box per KEY (y, n or
# Return; Return answers an "Error" box). While each box is open it runs $while_box_open
# when set. Sets $run and $exit_code.
run_setup() {
  local exe=$1
  run=$2
  shift 2
  local keys=()
  while [ $# -gt 0 ] && [ "$1" != "--" ]; do keys+=("$1"); shift; done
  [ $# -gt 0 ] && shift
  # The standard road: the program as a child of standard_user, with a restricted token.
  local through=()
  if [ "${road:-elevated}" = standard ]; then
    through=("${QV_STANDARD_USER:?QV_STANDARD_USER names standard_user.exe}")
    exe=$(windows_path "$exe")
  fi
  (cd "${from:-$work}" && WINEDEBUG=trace+msi,trace+msgbox timeout "${QV_RUN_SECONDS:-120}" "$wine" "${through[@]}" "$exe" "$@" \
     >"$art/$run.out" 2>"$art/$run.trace") &
  local pid=$!
  local n=0
  for key in "${keys[@]}"; do
    n=$((n + 1))
    local caption="Quenvar Halcyon"
    [ "$key" == "Return" ] && caption="Error"
    answer_box "$caption" "$key" "$art/$run-box$n.png" "${while_box_open:-}" ||
      echo "  (no box to answer with $key)"
  done
  wait "$pid"
  exit_code=$?
}

# run_scenarios NAME DESCRIPTIONS [SELECTED]: runs in the one prefix each scenario (a
# function) of DESCRIPTIONS, lines "name|what it is", numbered and timed; with SELECTED
# (comma-separated names), only those. Then stops the prefix, removes it when every check
# passed, and ends the script with the count under NAME.
run_scenarios() {
  local name=$1 n=0 scenario description started
  shift
  while IFS='|' read -r scenario description; do
    n=$((n + 1))
    [ -z "${2:-}" ] || [[ ",$2," == *",$scenario,"* ]] || continue
    echo "$n. $description"
    started=$SECONDS
    "$scenario"
    echo "  ($((SECONDS - started)) s)"
  done <<<"$1"
  stop_prefix
  remove_if_passed 0 "$work/bed"
  finish "$name"
}
