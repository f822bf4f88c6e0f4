# The test scripts' checks (sourced): check DESCRIPTION EXPECTED ACTUAL prints ok or FAIL
# with both values; finish NAME ends the script with the count, failing when one failed.
# shellcheck shell=bash
failures=0
checks=0
check() {
  checks=$((checks + 1))
  if [ "$2" == "$3" ]; then
    echo "  ok: $1"
  else
    failures=$((failures + 1))
    printf '  FAIL: %s\n    expected: %s\n    actual:   %s\n' "$1" "$2" "$3"
  fi
}
finish() {
  echo "$1: $((checks - failures)) passed, $failures failed"
  [ "$failures" -eq 0 ]
}
