# private_folder FOLDER: FOLDER is no link, is this user's, and nobody else may write to it;
# otherwise prints why and fails (sourced by the scripts that write where a user points them).
# shellcheck shell=bash
private_folder() {
  local owner mode
  if [ -L "$1" ] || [ ! -d "$1" ]; then echo "not a folder of its own (a link, or missing)"; return 1; fi
  read -r owner mode < <(stat -c '%u %a' -- "$1")
  if [ "$owner" != "$(id -u)" ] || (( 8#$mode & 8#022 )); then
    echo "other users may change what is in it (owner $(stat -c %U -- "$1"), mode $mode)"
    return 1
  fi
}
