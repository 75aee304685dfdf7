#!/usr/bin/env bash
# Fuzzes the readers of outside input: builds the fuzz targets in the test
# build (clang, sanitizers; configured as scripts/test.sh configures it) and
# runs each named target, or every target, for a given time.
#
#   bash scripts/fuzz.sh [-t seconds] [-j parallel] [target...]
#   ZOLVAN_JOBS=N   parallel build jobs (default: the number of cores); -j (targets
#                   run at a time) is held to it as well
#
# Default: 180 seconds per target, one target at a time. Each target keeps
# its corpus in build/fuzz/<target>/corpus between runs (it starts from the
# seeds the build writes and the inputs in fuzz/regressions/<target>).
# Crashing inputs are kept in build/fuzz/<target>/crashes; a crash is
# reported at the end and the script exits non-zero. To keep a crash as a
# regression input, copy it into fuzz/regressions/<target>/ once it is mended.
# A target that needs its sandbox (fuzz/common/sandbox.h) where the machine
# cannot make one is reported as skipped.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
jobs="${ZOLVAN_JOBS:-$(nproc)}"
seconds=180
parallel=1
while getopts "t:j:" opt; do
  case "$opt" in
    t) seconds="$OPTARG" ;;
    j) parallel="$OPTARG" ;;
    *) echo "usage: $0 [-t seconds] [-j parallel] [target...]" >&2; exit 2 ;;
  esac
done
shift $((OPTIND - 1))

bash "$root/scripts/setup.sh"
build="$root/build/test"
if [ -f "$build/CMakeCache.txt" ] && ! grep -q '^CMAKE_CXX_COMPILER:[A-Z]*=.*clang++-14$' "$build/CMakeCache.txt"; then
  rm -rf "$build/CMakeCache.txt" "$build/CMakeFiles"
fi
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug \
  -DCMAKE_C_COMPILER=clang-14 -DCMAKE_CXX_COMPILER=clang++-14 \
  -DZOLVAN_SANITIZE=ON -DZOLVAN_FUZZ=ON -DZOLVAN_TESTS=ON -DZOLVAN_BENCH=ON >/dev/null
cmake --build "$build" --target zolvan_fuzz_all -j "$jobs"

export ASAN_OPTIONS="detect_leaks=1:abort_on_error=0:${ASAN_OPTIONS:-}"
export LSAN_OPTIONS="suppressions=$root/scripts/lsan.supp:print_suppressions=0:${LSAN_OPTIONS:-}"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1:${UBSAN_OPTIONS:-}"

declare -A maxlen
all=()
while IFS=: read -r name len; do
  [ -n "$name" ] || continue
  maxlen[$name]="$len"
  all+=("$name")
done <"$build/fuzz/targets.txt"
if [ $# -gt 0 ]; then targets=("$@"); else targets=("${all[@]}"); fi
if [ "$parallel" -gt "$jobs" ] && [ "$jobs" -gt 0 ]; then parallel="$jobs"; fi
for t in "${targets[@]}"; do
  if [ -z "${maxlen[$t]:-}" ]; then
    echo "fuzz: no target '$t' (targets: ${all[*]})" >&2
    exit 2
  fi
done

out="$root/build/fuzz"
mkdir -p "$out"
run_one() {
  local t="$1" work="$out/$1"
  mkdir -p "$work"
  echo "fuzz: $t for ${seconds}s"
  local status=0
  bash "$root/fuzz/run_target.sh" "$build/fuzz/fuzz_$t" "$work" "$seconds" -1 "${maxlen[$t]}" \
    "$build/fuzz/seeds/$t" "$root/fuzz/regressions/$t" >"$work/log.txt" 2>&1 || status=$?
  if [ "$status" -eq 0 ]; then
    echo "fuzz: $t: $(grep -E '^stat::number_of_executed_units' "$work/log.txt" | awk '{print $2}') executions, no crash"
  elif [ "$status" -eq 79 ]; then
    echo "fuzz: $t: skipped, no sandbox on this machine ($(grep -m1 '^zfuzz:' "$work/log.txt"))"
  else
    echo "fuzz: $t: CRASHED, inputs in $work/crashes, report in $work/log.txt"
    return 1
  fi
}
failed=0
running=0
for t in "${targets[@]}"; do
  run_one "$t" &
  running=$((running + 1))
  if [ "$running" -ge "$parallel" ]; then
    wait -n || failed=1
    running=$((running - 1))
  fi
done
while [ "$running" -gt 0 ]; do
  wait -n || failed=1
  running=$((running - 1))
done
exit "$failed"
