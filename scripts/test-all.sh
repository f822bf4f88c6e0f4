#!/usr/bin/env bash
# Installs the dependencies, builds every preset and runs every test: the host unit tests
# under ASan/UBSan and again under valgrind's memcheck, the check of the shipped i686
# executable, its unit tests in a pure 32-bit prefix and its end-to-end and hostile runs under
# qemu-i386 in a WoW64 and a pure 32-bit prefix, the win64 tests under Wine (unit, installed
# products, real boxes, planted DLLs, end to end, hostile conditions), and each libFuzzer
# target for a bounded time. Prints how long each stage took.
set -euo pipefail
cd "$(dirname "$0")/.."
fuzz_seconds=${QV_FUZZ_SECONDS:-30}
fuzzers=(LoadFuzzer VersionFuzzer TokenListFuzzer PathFuzzer)

started=$SECONDS
stage=$SECONDS
took() { echo "-- $1: $((SECONDS - stage)) s"; stage=$SECONDS; }

disk_watch=
stop_disk_watch() { [ -z "$disk_watch" ] || kill "$disk_watch" 2>/dev/null || true; }
scripts/install-deps.sh
scripts/install-emulation.sh
# The i386 binfmt entry is on only inside the emulated tests; off again whatever happens.
trap 'tests/wine/i386-emulation.sh reset; stop_disk_watch' EXIT
# Nobody counts as its user at the start (a test killed at its time limit cannot let go).
tests/wine/i386-emulation.sh reset
scripts/check-testbed.sh
took "dependencies"

# The disk the run takes: the most the file system of build/ held above its use at the start,
# sampled every 5 s.
mkdir -p build
rm -f build/disk-peak-kb
used_kb() { df -Pk build | awk 'NR == 2 { print $3 }'; }
disk_start=$(used_kb)
( peak=0
  while sleep 5; do
    now=$(( $(used_kb) - disk_start ))
    [ "$now" -gt "$peak" ] && peak=$now && echo "$peak" >build/disk-peak-kb
  done ) &
disk_watch=$!
gb() { awk -v kb="$1" 'BEGIN { printf "%.1f GB", kb / 1048576 }'; }

for preset in host memcheck win32 win64; do
  echo "== build $preset"
  cmake --preset "$preset" >/dev/null
  cmake --build --preset "$preset"
  took "build $preset"
done
echo "== build fuzz"
cmake --preset fuzz >/dev/null
cmake --build --preset fuzz --target "${fuzzers[@]}"
took "build fuzz"

failed=0
for preset in host memcheck win32 win64; do
  echo "== test $preset"
  # The Wine prefix templates are made anew by each run (a Wine upgrade would leave old ones).
  rm -rf "build/$preset/templates"
  ctest_passed=0
  ctest --preset "$preset" && ctest_passed=1
  tests/wine/i386-emulation.sh reset
  if [ "$ctest_passed" -eq 1 ]; then
    # The unit tests' shared Wine prefix and the templates go with a green run (kept for
    # inspection otherwise); the scenario scripts remove their own prefixes when they pass.
    [ -d "build/$preset/testbed" ] && tests/wine/testbed.sh remove "build/$preset/testbed"
    rm -rf "build/$preset/templates"
  else
    failed=1
  fi
  took "test $preset"
done

# New inputs go to the build folder; the seeds in fuzz/corpus are only read. An input that
# runs longer than 10 s counts as a hang. One fuzzer per core at a time: each gets its whole
# time on a core of its own.
fuzz() {
  local corpus=build/fuzz/corpus-$1
  mkdir -p "$corpus"
  build/fuzz/fuzz/$1 -max_total_time="$fuzz_seconds" -timeout=10 -print_final_stats=1 \
    "$corpus" "fuzz/corpus/$1" >"build/fuzz/$1.log" 2>&1
}
cores=$(nproc)
for ((i = 0; i < ${#fuzzers[@]}; i += cores)); do
  batch=("${fuzzers[@]:i:cores}")
  pids=()
  for fuzzer in "${batch[@]}"; do
    echo "== fuzz $fuzzer for ${fuzz_seconds}s"
    fuzz "$fuzzer" &
    pids+=($!)
  done
  for j in "${!batch[@]}"; do
    fuzzer=${batch[j]}
    if ! wait "${pids[j]}"; then
      tail -40 "build/fuzz/$fuzzer.log"
      echo "FAIL: $fuzzer found a crash or a sanitizer report"
      failed=1
    else
      echo "$fuzzer: $(grep -E 'stat::number_of_executed_units' "build/fuzz/$fuzzer.log" || true)"
    fi
  done
done

took "fuzz"
stop_disk_watch
echo "test-all: $((SECONDS - started)) s in all"
echo "test-all: disk above the start: $(gb "$(cat build/disk-peak-kb 2>/dev/null || echo 0)") at the peak, $(gb $(( $(used_kb) - disk_start ))) at the end"
[ "$failed" -eq 0 ] && echo "test-all: every test passed" || echo "test-all: FAILED"
exit "$failed"
