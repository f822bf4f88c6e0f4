# What the shipping tests share (sourced): ship_prologue PACKAGES_DIR WORK_DIR makes WORK_DIR
# anew and sets root, here, work (absolute), x64 and x86 (the demo packages), with the checks
# (../checks.sh) and the throw-away CA (throwaway-ca.sh) at hand.
# shellcheck shell=bash
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
root=$(cd "$here/../.." && pwd)
# shellcheck source=throwaway-ca.sh
. "$here/throwaway-ca.sh"
# shellcheck source=../checks.sh
. "$here/../checks.sh"

ship_prologue() {
  rm -rf "$2"
  mkdir -p "$2"
  work=$(realpath "$2")
  x64=$(realpath "$1/HalcyonDemoX64.msi")
  x86=$(realpath "$1/HalcyonDemoX86.msi")
}

# check_refused NAME STATUS MESSAGE EXPECTED [OUTDIR]: a refusal as scripts/ship.sh gives it:
# exit code 1, one line that says EXPECTED, and (with OUTDIR) nothing written there.
check_refused() {
  echo "    $3"
  check "$1: refused" 1 "$2"
  check "$1: one line" 1 "$(wc -l <<<"$3")"
  check "$1: says why" 1 "$(grep -cF -- "$4" <<<"$3")"
  [ -z "${5:-}" ] || check "$1: nothing in the output folder" "" "$(ls -A "$5" 2>/dev/null)"
}
