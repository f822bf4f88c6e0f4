#!/usr/bin/env bash
# The setup program hands a package with a wizard of its own (welcome, license, progress,
# completed) to Windows Installer's full user interface, and a person clicks through it under
# Xvfb: with Finish the program waits on the last page and exits 0 with the product
# installed; with Cancel on the welcome page it shows nothing of its own, exits 0, installs
# nothing and keeps the package. A screenshot of each page goes to the work folder.
# QV_PREFIX_KIND and QV_PACKAGE choose the prefix and the package (setup-harness.sh).
#   wizard.sh SETUP_WIZARD_EXE LIST_PRODUCTS_EXE PACKAGES_DIR WORK_DIR
set -u
setup=$1
list_products=$2
packages=$3
work=$4
here=$(cd "$(dirname "$0")" && pwd)
art=$work/artefacts
# shellcheck source=setup-harness.sh
. "$here/setup-harness.sh"
rm -rf "$work"
start_prefix "$work/bed"
readonly WIZARD=$(product_code "$(fixture HalcyonWizard)")
readonly TITLE="Quenvar Halcyon Setup: "

# page NAME [SECONDS]: the window of the wizard page NAME once it is shown (default: the box
# wait of the prefix), or nothing.
page() {
  local window
  for _ in $(seq $((${2:-$QV_BOX_SECONDS} * 20))); do
    window=$(xdotool search --name "^$TITLE$1\$" 2>/dev/null | head -n 1)
    [ -n "$window" ] && { echo "$window"; return 0; }
    sleep 0.05
  done
  return 1
}
shot() { sleep 0.3; import -window root "$art/$1.png" 2>/dev/null || echo "  (no screenshot $1)"; }
press() { xdotool key --window "$1" "$2" 2>/dev/null; }
start_setup() {
  run=$1
  (cd "$work" && WINEDEBUG=trace+msgbox timeout "$QV_RUN_SECONDS" "$wine" "$setup" \
     >"$art/$run.out" 2>"$art/$run.trace") &
  pid=$!
}
boxes_of_the_program() { grep -c 'MSGBOX_OnInit' "$art/$run.trace"; }

echo "1. through every page to Finish"
start_setup finish
welcome=$(page Welcome)
check "the welcome page" yes "$([ -n "$welcome" ] && echo yes)"
shot 1-welcome
press "$welcome" Return
license=$(page License)
check "Next leads to the license page" yes "$([ -n "$license" ] && echo yes)"
shot 2-license
press "$license" Return
check "Next does nothing while the box is not ticked" "no page after" \
  "$(page Installing 2 >/dev/null || page Completed 1 >/dev/null || echo "no page after")"
press "$license" space
shot 3-license-accepted
press "$license" Return
# The progress page lasts as long as the files take to copy: caught when it shows.
installing=no
for _ in $(seq $((QV_BOX_SECONDS * 20))); do
  if xdotool search --name "^${TITLE}Installing\$" >/dev/null 2>&1; then
    installing=yes
    import -window root "$art/4-installing.png" 2>/dev/null
    break
  fi
  xdotool search --name "^${TITLE}Completed\$" >/dev/null 2>&1 && break
  sleep 0.05
done
check "the progress page" yes "$installing"
completed=$(page Completed)
check "the last page" yes "$([ -n "$completed" ] && echo yes)"
shot 5-completed
check "the setup program waits while the last page is shown" running \
  "$(kill -0 "$pid" 2>/dev/null && echo running)"
press "$completed" Return
wait "$pid"
check "exit code after Finish" 0 "$?"
check "no box of the program's own" 0 "$(boxes_of_the_program)"
check "the product is installed" yes "$(is_installed "$WIZARD")"
check "its file is on disk" yes \
  "$([ -f "$(unix_path 'C:\Program Files\Quenvar Halcyon Wizard\halcyon.dat')" ] && echo yes)"
msi_remove "$WIZARD"

echo "2. Cancel on the welcome page"
before=$(find "$WINEPREFIX/drive_c/ProgramData/MSI Cache" -name '*.msi' | wc -l)
start_setup cancel
welcome=$(page Welcome)
check "the welcome page" yes "$([ -n "$welcome" ] && echo yes)"
shot 6-cancel-welcome
press "$welcome" Escape
wait "$pid"
check "exit code after Cancel" 0 "$?"
check "no box of the program's own" 0 "$(boxes_of_the_program)"
check "nothing installed" no "$(is_installed "$WIZARD")"
check "the package is kept in the cache" $((before + 1)) \
  "$(find "$WINEPREFIX/drive_c/ProgramData/MSI Cache" -name '*.msi' | wc -l)"

stop_prefix
remove_if_passed 0 "$work/bed"
finish "wizard"
