#!/usr/bin/env bash
# Folder names beyond the ANSI code page, under a Western one (1252, from C.UTF-8), against
# Wine's real Windows Installer. The setup program as shipped (its manifest makes UTF-8 the
# process's code page, as Windows 10 version 1903 and later do) carries them exactly; the
# same program with the legacy manifest (what older Windows does whatever the manifest says)
# refuses them with the Error box and never passes on a look-alike. Each name read back
# comes from what the package recorded in the registry, exported as UTF-16, or from the file
# system: never from a trace that converts on its own.
#   names.sh SETUP_EXE LEGACY_SETUP_EXE LIST_PRODUCTS_EXE PACKAGES_DIR EMBEDDED WORK_DIR
# The environment may choose QV_PREFIX_KIND and QV_PACKAGE (setup-harness.sh).
set -u
setup=$1
legacy=$2
list_products=$3
packages=$4
embedded=$5
work=$6
here=$(cd "$(dirname "$0")" && pwd)
art=$work/artefacts
export LC_ALL=C.UTF-8
# shellcheck source=setup-harness.sh
. "$here/setup-harness.sh"
echo "prefix: $kind, package: $bits"
[ -f "$list_products" ] || { echo "FAIL: no $list_products (the win64 preset builds it)"; exit 1; }
start_prefix "$work/bed"

readonly X64=$(product_code HalcyonDemoX64)
readonly X86=$(product_code HalcyonDemoX86)
readonly OLDER=$(product_code "$(fixture HalcyonOlder)")
if [ "$bits" = x86 ]; then PRODUCT=$X86; else PRODUCT=$X64; fi
readonly PRODUCT
# Greek, CJK and a full-width backslash, which code page 1252 would turn into O, '?' and a
# separator; and a Japanese name whose Shift-JIS form has 0x5C as a trail byte.
readonly GREEK_CJK='C:\Program Files\Quenvar Ωmega 中文＼Halcyon\'
readonly GREEK_CJK_SHOWN='C:\Program Files\Quenvar ?mega ???Halcyon\'
readonly JAPANESE='C:\Program Files\Quenvar 表示 Halcyon\'
readonly APPDATA='C:\Σdaten'
readonly OLD_REFUSED="The folder of the installed version, '$GREEK_CJK_SHOWN', has characters that this system's code page lacks (shown as ?); nothing was installed. Uninstall that version first, or choose a language for non-Unicode programs that has them."
readonly APPDATA_REFUSED="The common application data folder 'C:\\?daten' has characters that this system's code page lacks (shown as ?); no package is written. Choose a language for non-Unicode programs that has them."

# reg_import TEXT: imports registry text (UTF-8 here) as Windows writes it, in UTF-16.
reg_import() {
  printf '%s' "$1" | iconv -f UTF-8 -t UTF-16 >"$art/import.reg"
  "$wine" reg import "$(windows_path "$art/import.reg")" >/dev/null 2>&1
}
# received_exactly PRODUCT NAME: the value the package recorded, through a UTF-16 export.
received_exactly() {
  local key="HKEY_LOCAL_MACHINE\\Software\\Quenvar\\Halcyon\\Received\\$1"
  rm -f "$art/received.reg"
  "$wine" reg export "$key" "$(windows_path "$art/received.reg")" >/dev/null 2>&1 || return 0
  iconv -f UTF-16 -t UTF-8 "$art/received.reg" | tr -d '\r' | sed -n "s/^\"$2\"=\"\\(.*\\)\"\$/\\1/p" |
    sed 's/\\\\/\\/g'
}
set_appdata() {
  reg_import "Windows Registry Editor Version 5.00

[HKEY_LOCAL_MACHINE\\Software\\Microsoft\\Windows NT\\CurrentVersion\\ProfileList]
\"ProgramData\"=\"${1//\\/\\\\}\"
"
}
older_in() { msi_install "$packages/$(fixture HalcyonOlder).msi" INSTALLDIR="$1"; }

old_folder_exact() {
  older_in "$GREEK_CJK"
  check "older fixture installed" yes "$(is_installed "$OLDER")"
  check "older fixture in its folder" yes "$([ -d "$(unix_path "$GREEK_CJK")" ] && echo yes)"
  run_setup "$setup" old-folder-exact y
  check "exit code" 0 "$exit_code"
  check "question shown" "$QUESTION" "$(field boxes)"
  check "OLDINSTALLATIONPATH received exactly" "$GREEK_CJK" "$(received_exactly "$PRODUCT" OLDINSTALLATIONPATH)"
  check "product installed" yes "$(is_installed "$PRODUCT")"
  msi_remove "$PRODUCT"
  msi_remove "$OLDER"
}

old_folder_refused() {
  older_in "$GREEK_CJK"
  run_setup "$legacy" old-folder-refused y Return
  check "exit code" 0 "$exit_code"
  check "question, then the Error box naming the folder as far as it can" \
    "$(printf '%s\n%s' "$QUESTION" "$OLD_REFUSED")" "$(field boxes)"
  check "no install call" 0 "$(field install-count)"
  check "product not installed" no "$(is_installed "$PRODUCT")"
  check "older version still installed" yes "$(is_installed "$OLDER")"
  msi_remove "$OLDER"
}

# Under Shift-JIS the legacy program carries a double-byte name whose trail byte is 0x5C.
old_folder_double_byte() {
  older_in "$JAPANESE"
  LC_ALL=ja_JP.UTF-8 run_setup "$legacy" old-folder-double-byte y
  check "exit code" 0 "$exit_code"
  check "OLDINSTALLATIONPATH received exactly" "$JAPANESE" "$(received_exactly "$PRODUCT" OLDINSTALLATIONPATH)"
  msi_remove "$PRODUCT"
  msi_remove "$OLDER"
}

# The application-data folder's name has a Sigma; its look-alike C:\Sdaten, which any user
# could have made, is there too.
appdata() {
  local exe=$1 name=$2
  rm -rf "$WINEPREFIX/drive_c/Σdaten" "$WINEPREFIX/drive_c/Sdaten"
  mkdir -p "$WINEPREFIX/drive_c/Σdaten" "$WINEPREFIX/drive_c/Sdaten"
  set_appdata "$APPDATA"
  run_setup "$exe" "$name" ${3:+"$3"}
  set_appdata 'C:\ProgramData'
  check "exit code" 0 "$exit_code"
  check "nothing in the look-alike folder" "" "$(ls -A "$WINEPREFIX/drive_c/Sdaten")"
}

appdata_exact() {
  appdata "$setup" appdata-exact
  check "boxes shown" "" "$(field boxes)"
  local kept=("$WINEPREFIX/drive_c/Σdaten/MSI Cache"/*/"$FILE")
  check "one package in the real folder's cache" 1 "$(ls -d "${kept[@]}" 2>/dev/null | wc -l)"
  check "package equals the embedded one" same "$(cmp -s "${kept[0]}" "$embedded" && echo same)"
  check "product installed" yes "$(is_installed "$PRODUCT")"
  msi_remove "$PRODUCT"
}

appdata_refused() {
  appdata "$legacy" appdata-refused Return
  check "the Error box names the folder as far as it can" "$APPDATA_REFUSED" "$(field boxes)"
  check "nothing in the real folder" "" "$(ls -A "$WINEPREFIX/drive_c/Σdaten")"
  check "no install call" 0 "$(field install-count)"
}

# name | what it is
descriptions="old_folder_exact|an older version in a Greek and CJK folder, answered Yes: the folder exactly
old_folder_refused|the same under the legacy code page: refused, nothing installed
old_folder_double_byte|an older version in a Japanese folder, legacy program under Shift-JIS
appdata_exact|an application-data folder with a Sigma, its look-alike made: the real folder
appdata_refused|the same under the legacy code page: refused, nothing written"

run_scenarios "names ($kind)" "$descriptions"
