#!/usr/bin/env bash
# The setup program under hostile conditions, one table row at a time, each in a fresh Wine
# prefix where the older version 1.0.4 of the family is installed first. Each row asserts
# what the user sees (the boxes, read from the trace, and the property string Windows
# Installer received) and, for every row, that the program ends with exit code 0 and that
# the older version is still installed with its files as they were. Each row's prefix is a
# copy of one made for the run. QV_PREFIX_KIND and QV_PACKAGE choose the prefix and the
# package (setup-harness.sh; EMBEDDED is the package the program must pick).
#   hostile-conditions.sh SETUP_EXE SETUP_EMPTY SETUP_NOT_A_DATABASE SETUP_FAILING
#                         LIST_PRODUCTS_EXE CACHE_PROBE_EXE PARTIAL_MSI_DLL PLANTED_DLL
#                         SHFOLDER_PROBE_EXE PACKAGES_DIR EMBEDDED NOT_A_DATABASE WORK_DIR
set -u
setup=$1
setup_empty=$2
setup_not_a_database=$3
setup_failing=$4
list_products=$5
cache_probe=$6
partial_msi=$7
planted_dll=$8
shfolder_probe=$9
packages=${10}
embedded=${11}
not_a_database=${12}
work=${13}
here=$(cd "$(dirname "$0")" && pwd)
# QV_ROAD=standard runs every row as a standard user would (standard_user.exe, from
# QV_STANDARD_USER); the rows whose outcome depends on the road check each road's own.
road=${QV_ROAD:-elevated}
# shellcheck source=setup-harness.sh
. "$here/setup-harness.sh"

if [ "$bits" = x86 ]; then PRODUCT=$(product_code HalcyonDemoX86); else PRODUCT=$(product_code HalcyonDemoX64); fi
readonly PRODUCT
readonly OLDER=$(product_code "$(fixture HalcyonOlder)")
readonly FAILING=$(product_code "$(fixture HalcyonFailing)")
readonly NEWER=$(product_code "$(fixture HalcyonNewer)")
readonly OLD_FOLDER='C:\Program Files\Quenvar Halcyon 1.0\'
readonly UPGRADE="$FRESH OLDINSTALLATIONPATH=\"$OLD_FOLDER\""
readonly GUID='\{[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}\}'
read_error() { echo "Failed to read 'UpgradeCode' property from file '$1'"; }
version_of() { products | grep "$1" | cut -f3; }

cache() { echo "$WINEPREFIX/drive_c/ProgramData/MSI Cache"; }
guid_folders() { find "$(cache)" -mindepth 1 -maxdepth 1 -type d -printf '%f\n' 2>/dev/null | sort; }
# What was installed before a row: the products other than the demo, and the older
# version's files and registry record.
snapshot() {
  installed | tr ' ' '\n' | grep -v "$PRODUCT"
  (cd "$(unix_path "$OLD_FOLDER")" 2>/dev/null && find . -type f -exec md5sum {} + | sort)
  received "$OLDER" Version
}
matches() { grep -cE "$1" <<<"$2"; }

# The rows. Each runs the setup program once or more and checks what is particular to it.

# What a run set aside beside the cache folder.
aside() { find "$(dirname "$(cache)")" -mindepth 1 -maxdepth 1 -name 'MSI Cache.untrusted-*'; }
# The checks of an elevated run that set aside what stood at the name and installed.
check_set_aside_and_installed() {
  check "the question" "$QUESTION" "$(field boxes)"
  check "the upgrade form" "$UPGRADE" "$(field install-properties)"
  check "the genuine product is installed" yes "$(is_installed "$PRODUCT")"
  check "one thing set aside" 1 "$(aside | wc -l)"
  check "a new cache folder, the package installed from it the embedded one" same \
    "$( [ -d "$(cache)" ] && [ ! -L "$(cache)" ] && cmp -s "$(unix_path "$(field install-path)")" "$embedded" && echo same)"
}

cache_blocked_by_file() {
  mkdir -p "$(dirname "$(cache)")"
  echo "a file where the folder should be" >"$(cache)"
  if [ "$road" = standard ]; then
    run_setup "$setup" "$row" Return
    check "the Error box says what stands there and what to do" "$CACHE_BLOCKED_BOX" "$(field boxes)"
    check "no install call" 0 "$(field install-count)"
    check "the blocking file is untouched" "a file where the folder should be" "$(cat "$(cache)")"
  else
    run_setup "$setup" "$row" y
    check_set_aside_and_installed
    check "the file is set aside whole" "a file where the folder should be" "$(cat "$(aside)")"
  fi
  check "nothing written to the current folder" "" "$(find "$work" -maxdepth 1 -name '{*')"
}

# Runs EXE, whose package cannot be read as a database, and checks that the Error box names
# the extracted file and that nothing was installed. Sets $folder to the new GUID folder.
run_with_unreadable_package() {
  run_setup "$1" "$row" Return
  folder=$(guid_folders)
  check "one GUID folder" 1 "$(matches "^$GUID\$" "$folder")"
  check "the Error box names the extracted file" \
    "$(read_error "C:\\ProgramData\\MSI Cache\\$folder\\$FILE")" "$(field boxes)"
  check "no install call" 0 "$(field install-count)"
}

empty_package() {
  run_setup "$setup_empty" "$row" Return
  check "the Error box names the package file" 1 \
    "$(matches "^Failed to find the package for file 'C:\\\\ProgramData\\\\MSI Cache\\\\$GUID\\\\$FILE' in the setup program.\$" "$(field boxes)")"
  check "no install call" 0 "$(field install-count)"
  check "no GUID folder, no file" "" "$(find "$(cache)" -mindepth 1)"
}

registration_without_version_and_folder() {
  # Wine keeps VersionString as DisplayVersion, in the product's install properties and in
  # its Uninstall entry.
  local squished
  squished=$(python3 -c 'import sys; g = sys.argv[1].strip("{}").replace("-", "")
print(g[7::-1] + g[11:7:-1] + g[15:11:-1] + "".join(g[i + 1] + g[i] for i in range(16, 32, 2)))' "$OLDER")
  local key try
  for key in "HKLM\\Software\\Microsoft\\Windows\\CurrentVersion\\Installer\\UserData\\S-1-5-18\\Products\\$squished\\InstallProperties" \
             "HKLM\\Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\$OLDER"; do
    # Once seen under load: InstallLocation written again (empty) after the first delete, by
    # the registration of the install that had just returned. Deleted until it stays gone.
    for try in 1 2 3 4 5; do
      for value in DisplayVersion VersionString InstallLocation; do
        "$wine" reg delete "$key" /v "$value" /f >/dev/null 2>&1
      done
      "$wine" reg query "$key" /v InstallLocation >/dev/null 2>&1 || break
      sleep 1
    done
    check "no InstallLocation registered" 1 \
      "$("$wine" reg query "$key" /v InstallLocation >/dev/null 2>&1 || echo 1)"
  done
  check "Windows Installer reports no version" "" \
    "$(products | grep "$OLDER" | cut -f3)"
  run_setup "$setup" "$row"
  check "no question: a product without a version is not older" "" "$(field boxes)"
  check "the fresh form, without the old folder" "$FRESH" "$(field install-properties)"
  check "the package is installed" yes "$(is_installed "$PRODUCT")"
}

not_a_database() {
  run_with_unreadable_package "$setup_not_a_database"
  check "the extracted file is the embedded one" same \
    "$(cmp -s "$(cache)/$folder/$FILE" "$not_a_database" && echo same)"
}

# While the question is open, another process of the same user reads the GUID folder's
# security and tries to swap the package for another of the family (2.0), to delete or
# rename it and to rename its folder. Each attempt must fail, and Yes must install the
# genuine package.
attack_while_asking() {
  attack() {
    local folder="C:\\ProgramData\\MSI Cache\\$(guid_folders)"
    "$wine" "$cache_probe" dacl "$folder" 2>/dev/null | tr -d '\r' >"$art/dacl.txt"
    "$wine" "$cache_probe" dacl "C:\\ProgramData\\MSI Cache" 2>/dev/null | tr -d '\r' >"$art/cache-dacl.txt"
    "$wine" "$cache_probe" attack "$folder\\$FILE" \
      "$(windows_path "$packages/$(fixture HalcyonNewer).msi")" 2>/dev/null | tr -d '\r' >"$art/attack.txt"
  }
  while_box_open=attack
  run_setup "$setup" "$row" y
  while_box_open=
  check "the question" "$QUESTION" "$(field boxes)"
  # Wine keeps a DACL only as Unix permissions: it reports SYSTEM and the owner, and drops
  # the protection flag, Administrators and the read entry for Users (seen:
  # D:(A;OICI;FA;;;SY)(A;OICI;FA;;;S-1-5-21-0-0-0-1000)); the SDDL the program passes is a unit
  # test's. What Wine can show: Everyone, who may read "MSI Cache", has no entry on the GUID
  # folder, so no other user gains write access.
  # On the standard road the user owns it, and OWNER RIGHTS leave the owner reading: Wine
  # shows its owner bits without write (0x1e00a9: read, and the rights Wine gives every owner).
  local owner_may=FA
  [ "$road" = standard ] && owner_may=0x1e00a9
  check "the GUID folder: full control for SYSTEM, the user as its descriptor says, nothing for Everyone" 1 \
    "$(matches "^D:[^W]*\\(A;OICI;FA;;;SY\\)[^W]*\\(A;OICI;$owner_may;;;S-1-5-21-[0-9-]+\\)[^W]*\$" "$(cat "$art/dacl.txt")")"
  check "\"MSI Cache\" grants Everyone no write" 0 \
    "$(matches '\(A;[A-Z]*;(FA|0x1301ff);;;WD\)' "$(cat "$art/cache-dacl.txt")")"
  check "seven attacks tried, each refused" "7 0" \
    "$(grep -c ': refused' "$art/attack.txt") $(grep -c ': DONE' "$art/attack.txt")"
  check "the upgrade form" "$UPGRADE" "$(field install-properties)"
  check "the genuine product is installed" "yes 1.2.0.0" "$(is_installed "$PRODUCT") $(version_of "$PRODUCT")"
  check "nothing of the other package is installed" no "$(is_installed "$NEWER")"
  check "the package in the cache is the embedded one" same \
    "$(cmp -s "$(cache)/$(guid_folders)/$FILE" "$embedded" && echo same)"
}

# Another user made "MSI Cache" a link to a folder of their own before the run (a junction on
# Windows, a symbolic link under Wine), and holds there a GUID folder with another package of
# the family under the package's name, ready to point the link at it while the question is
# open. The program must not write or install through the link: a standard run refuses it, an
# elevated one sets the link itself aside and uses a folder of its own.
cache_planted_as_link() {
  local own=$WINEPREFIX/drive_c/users/Public/attacker
  mkdir -p "$own" "$(dirname "$(cache)")"
  rm -rf "$(cache)"
  ln -s "$own" "$(cache)"
  if [ "$road" = standard ]; then
    run_setup "$setup" "$row" Return
    check "the Error box names the cache folder, why, and what to do" \
      "Folder 'C:\\ProgramData\\MSI Cache' is a link to another place; no package is written through it. Run the setup program once as an administrator: it sets the link aside and makes a folder that only administrators can change." \
      "$(field boxes)"
    check "no install call" 0 "$(field install-count)"
    check "the link is left as it was" "$own" "$(readlink "$(cache)")"
  else
    # Windows renames a junction itself; Wine follows a symbolic link when it opens one, so
    # the handle that would rename it holds what it leads to: the run refuses instead of
    # moving the other user's folder.
    run_setup "$setup" "$row" Return
    # (Wine has no text for ERROR_REPARSE_POINT_ENCOUNTERED: the box shows the code alone.)
    check "the Error box: the link cannot be set aside here" \
      "(0x112b) Failed to set folder 'C:\\ProgramData\\MSI Cache' aside. Other users could change the packages kept in folder 'C:\\ProgramData\\MSI Cache'; no package is written to it." \
      "$(field boxes)"
    check "no install call" 0 "$(field install-count)"
    check "the link is left as it was, nothing set aside" "$own" "$(readlink "$(cache)")$(aside)"
  fi
  check "nothing written into the attacker's folder" "" "$(find "$own" -mindepth 1)"
  check "the attacker's product is not installed" no "$(is_installed "$NEWER")"
  rm -f "$(cache)" "$(aside)"
}

# "MSI Cache" made by another user (a Unix user of its own, whom Wine reports as another SID,
# S-1-5-7, with full control), holding the GUID folder of an earlier install: the kept package
# that a product installed from there names as its source. A standard run refuses the folder,
# saying what to do; an elevated one sets it aside and leaves, in the new folder, an empty
# placeholder of the earlier folder's name that nobody may fill, so that a repair of that
# product reads nothing another user put there.
cache_of_another_user() {
  local earlier='{0EA2C3D4-0000-4000-8000-0000000000E1}'
  mkdir -p "$(cache)/$earlier"
  echo "an earlier package" >"$(cache)/$earlier/$FILE"
  chown -R 4321:4321 "$(cache)"
  if [ "$road" = standard ]; then
    run_setup "$setup" "$row" Return
    check "the Error box names the folder, the danger and what to do" \
      "Other users could change the packages kept in folder 'C:\\ProgramData\\MSI Cache'; no package is written to it. Run the setup program once as an administrator: it sets that folder aside and makes a folder that only administrators can change." \
      "$(field boxes)"
    check "no install call" 0 "$(field install-count)"
    check "the folder is left as it was" "an earlier package 4321" \
      "$(cat "$(cache)/$earlier/$FILE") $(stat -c %u "$(cache)")"
  else
    run_setup "$setup" "$row" y
    check_set_aside_and_installed
    check "the earlier package is set aside whole" "an earlier package" "$(cat "$(aside)/$earlier/$FILE")"
    check "its name is kept by an empty folder" "placeholder" \
      "$([ -d "$(cache)/$earlier" ] && [ -z "$(ls -A "$(cache)/$earlier")" ] && echo placeholder)"
    check "which nobody but its owner may fill or change" "" "$(find "$(cache)/$earlier" -perm /o+w,g+w)"
  fi
}

# "MSI Cache" as an earlier setup or a user made it, that everyone may write (Wine reports
# Everyone with write, delete and delete-child): made safe before anything is written, then
# used; afterwards no one but its owner may write it, nor the kept package and its folder.
cache_world_writable() {
  mkdir -p "$(cache)"
  chmod 0777 "$(cache)"
  run_setup "$setup" "$row" y
  check "the question" "$QUESTION" "$(field boxes)"
  check "the upgrade form" "$UPGRADE" "$(field install-properties)"
  check "the product is installed" yes "$(is_installed "$PRODUCT")"
  check "\"MSI Cache\" is no longer writable by others" "" "$(find "$(cache)" -maxdepth 0 -perm -o+w)"
  check "nor the GUID folder or the kept package" "" "$(find "$(cache)" -mindepth 1 -perm -o+w)"
  check "the package in the cache is the embedded one" same \
    "$(cmp -s "$(cache)/$(guid_folders)/$FILE" "$embedded" && echo same)"
}

# The same, but the folder cannot be changed (chattr +i, as root): refused with the Error box,
# nothing written, Windows Installer not called.
cache_unchangeable() {
  mkdir -p "$(cache)"
  chmod 0777 "$(cache)"
  if ! chattr +i "$(cache)" 2>"$art/chattr.txt"; then
    check "\"MSI Cache\" made unchangeable (chattr +i needs root)" done "refused: $(cat "$art/chattr.txt")"
    return
  fi
  immutable=$(cache)
  run_setup "$setup" "$row" Return
  check "the Error box names the folder, the system's reason and the danger" \
    "Access denied. (0x5)\\n\\nOther users could change the packages kept in folder 'C:\ProgramData\MSI Cache'; no package is written to it." \
    "$(field boxes)"
  check "no install call" 0 "$(field install-count)"
  check "nothing written into it" "" "$(find "$(cache)" -mindepth 1)"
  release_immutable
}

# The application-data folder on a 4 MiB volume: the 8.7 MB package cannot fit. (Not "MSI
# Cache" itself: a mount point there is a reparse point, which the program refuses like a
# link.) Mounting needs root, which CI has; the row fails, saying so, where it is refused.
full_disk() {
  local volume
  volume=$(dirname "$(cache)")
  mkdir -p "$volume"
  if ! mount -t tmpfs -o size=4m qv-full-disk "$volume" 2>"$art/mount.txt"; then
    check "a 4 MiB tmpfs mounted on the application-data folder (needs root)" mounted \
      "refused: $(cat "$art/mount.txt")"
    return
  fi
  mounted=$volume
  run_setup "$setup" "$row" Return
  check "the Error box names the file and the full disk" 1 \
    "$(matches "\(0x70\)\\\\n\\\\nFailed to write file 'C:\\\\ProgramData\\\\MSI Cache\\\\$GUID\\\\$FILE': [0-9]+ of $(stat -c %s "$embedded") bytes written.\$" "$(field boxes)")"
  check "no install call" 0 "$(field install-count)"
  check "no cut package and no GUID folder left" "" "$(find "$(cache)" -mindepth 1)"
}

msi_dll_missing() {
  WINEDLLOVERRIDES="msi=;$WINEDLLOVERRIDES" run_setup "$setup" "$row" Return
  check "the Error box names msi.dll and the system's reason" 1 \
    "$(matches "\\(0x7e\\)\\\\n\\\\nFailed to load 'msi.dll'.\$" "$(field boxes)")"
  check "nothing extracted" "" "$(guid_folders)"
}

msi_entry_missing() {
  # For this one run, the system folder's msi.dll is one that lacks the second entry.
  local system=$WINEPREFIX/drive_c/windows/$system_folder/msi.dll
  cp "$system" "$art/msi.dll.system"
  cp "$partial_msi" "$system"
  WINEDLLOVERRIDES="msi=n;$WINEDLLOVERRIDES" run_setup "$setup" "$row" Return
  cp "$art/msi.dll.system" "$system"
  check "the Error box names the missing entry and the system's reason" 1 \
    "$(matches "\\(0x7f\\)\\\\n\\\\nFailed to find entry 'MsiEnumRelatedProductsA' in 'msi.dll'.\$" "$(field boxes)")"
  check "nothing extracted" "" "$(guid_folders)"
}

two_runs() {
  run_setup "$setup" "$row-first" y
  check "first run: the question" "$QUESTION" "$(field boxes)"
  check "first run: the upgrade form" "$UPGRADE" "$(field install-properties)"
  check "first run: exit code" 0 "$exit_code"
  local first_path
  first_path=$(field install-path)
  run_setup "$setup" "$row"
  # Both the demo and the older version are now related products; Windows Installer lists
  # the demo first (its packed code sorts first), which is not older than the package.
  check "second run: no question" "" "$(field boxes)"
  check "second run: a reinstall" "ACTION=INSTALL REINSTALL=ALL REINSTALLMODE=vomus" \
    "$(field install-properties)"
  check "two GUID folders" 2 "$(guid_folders | grep -cE "^$GUID\$")"
  check "the second run used the other one" different \
    "$([ "$(field install-path)" != "$first_path" ] && echo different)"
  local folder same=0
  for folder in $(guid_folders); do
    cmp -s "$(cache)/$folder/$FILE" "$embedded" && same=$((same + 1))
  done
  check "each folder holds the whole package" 2 "$same"
  check "the product is still installed" yes "$(is_installed "$PRODUCT")"
}

install_fails() {
  # Windows Installer shows the custom action's text in its own box, captioned "Error";
  # the setup program shows nothing after it.
  run_setup "$setup_failing" "$row" y Return
  check "the question, then Windows Installer's error, and nothing more" \
    "$QUESTION"$'\n'"Quenvar Halcyon fails on purpose." "$(field boxes)"
  check "Windows Installer was called with the upgrade form" "$UPGRADE" "$(field install-properties)"
  check "the failing package is not installed" no "$(is_installed "$FAILING")"
  check "no folder of the failed install is left" no \
    "$([ -e "$(unix_path 'C:\Program Files\Quenvar Halcyon Failing')" ] && echo yes || echo no)"
  check "the package stays in the cache" 1 "$(guid_folders | grep -cE "^$GUID\$")"
}

# The program started from a download folder that also holds DLLs of the names it loads
# (SHFolder.dll, msi.dll), with Wine told to prefer a DLL found on the search path over its
# own. None may be loaded; a naive load from that folder does load one, so the plant works.
planted_dlls() {
  local download=$art/download
  mkdir -p "$download"
  cp "$setup" "$download/QvHalcyonSetup.exe"
  cp "$shfolder_probe" "$download/probe.exe"
  cp "$planted_dll" "$download/SHFolder.dll"
  cp "$planted_dll" "$download/msi.dll"
  local marker=$art/planted-was-loaded
  export QV_PLANTED_MARKER
  QV_PLANTED_MARKER=$(windows_path "$marker")
  (cd "$download" && WINEDLLOVERRIDES="shfolder,msi=n,b;$WINEDLLOVERRIDES" "$wine" probe.exe --plain >/dev/null 2>&1)
  check "the plant works: a naive load from the download folder loads it" yes \
    "$([ -e "$marker" ] && echo yes || echo no)"
  rm -f "$marker"
  from=$download WINEDLLOVERRIDES="shfolder,msi=n,b;$WINEDLLOVERRIDES" \
    run_setup "$download/QvHalcyonSetup.exe" "$row" y
  check "no planted DLL was loaded" no "$([ -e "$marker" ] && echo yes || echo no)"
  check "the upgrade form" "$UPGRADE" "$(field install-properties)"
  check "the genuine product is installed" yes "$(is_installed "$PRODUCT")"
}

# name | what it is
rows="cache_blocked_by_file|the cache folder is blocked by a file
empty_package|the embedded package resource holds no bytes
registration_without_version_and_folder|the older version's registration lacks VersionString and InstallLocation
attack_while_asking|another process attacks the package while the question is open
cache_planted_as_link|the cache folder is a link to a folder of another user
cache_of_another_user|the cache folder is another user's and holds an earlier install's source
full_disk|the package cache folder is on a full volume
msi_dll_missing|msi.dll cannot be loaded
msi_entry_missing|msi.dll lacks an entry the setup program calls
not_a_database|a file that is not a database is embedded in place of the package
two_runs|two setup runs one after the other
install_fails|Windows Installer fails the install (a package that fails on purpose)
planted_dlls|DLLs of the names the program loads are planted beside it
cache_world_writable|the cache folder, the user's own, is writable by everyone
cache_unchangeable|the cache folder is writable by everyone and cannot be changed"

# A volume mounted by a row, and a folder made unchangeable, are let go whatever happens.
mounted=
immutable=
release_mount() { if [ -n "$mounted" ]; then umount "$mounted" && mounted=; fi; }
release_immutable() { if [ -n "$immutable" ]; then chattr -i "$immutable" && immutable=; fi; }
release_all() { release_mount; release_immutable; }
after_stop=release_all
# Prefixes of an earlier run, kept where a row failed, go first. Without the test run's
# templates (QV_TEMPLATES) the rows copy a template of their own, made anew.
if [ -z "${QV_TEMPLATES:-}" ]; then
  export QV_TEMPLATES=$work/templates
  rm -rf "$QV_TEMPLATES"
fi
rm -rf "$work"/bed*
n=0
while IFS='|' read -r row description; do
  n=$((n + 1))
  # QV_ROWS=name,name runs only those rows (while working on one).
  [ -n "${QV_ROWS:-}" ] && [[ ",$QV_ROWS," != *",$row,"* ]] && continue
  echo "$n. $description"
  art=$work/artefacts/$row
  rm -rf "$art"
  failed_before=$failures
  start_prefix "$work/bed-$row"
  msi_install "$packages/$(fixture HalcyonOlder).msi"
  check "precondition: the older version is installed" yes "$(is_installed "$OLDER")"
  before=$(snapshot)
  "$row"
  check "exit code" 0 "$exit_code"
  check "what was installed before is still there" "$before" "$(snapshot)"
  stop_prefix
  remove_if_passed "$failed_before" "$bed"
done <<<"$rows"

finish "hostile conditions"
