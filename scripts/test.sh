#!/usr/bin/env bash
# Installs what is missing, builds everything with clang, AddressSanitizer,
# UndefinedBehaviorSanitizer and libFuzzer's coverage instrumentation, and runs
# every test (the short fuzz runs of fuzz/ among them). Prints how long each
# phase took at the end, whether the run passed or not.
#
#   bash scripts/test.sh [ctest options]
#   ZOLVAN_JOBS=N          parallel build and test jobs (default: the number of cores)
#   ZOLVAN_CMAKE_ARGS="..." more options for the configure step, e.g. every build and
#                          test speed switch of CMakeLists.txt and cmake/ZolvanHelpers.cmake
#                          turned off: "-DZOLVAN_PCH=OFF -DZOLVAN_PCH_CODEGEN=OFF -DZOLVAN_LINKER=
#                          -DZOLVAN_LINE_TABLES=OFF -DZOLVAN_UNITY=OFF -DZOLVAN_AS_NEEDED=OFF
#                          -DZOLVAN_TEST_FUZZ_COVERAGE=ON -DZOLVAN_SANITIZE_O1=OFF"
#
# Options go to ctest: `bash scripts/test.sh -L kernel` runs only the tests of
# tests/kernel (each test folder is a label), `-R <regex>` picks tests by name.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="$root/build/test"
jobs="${ZOLVAN_JOBS:-$(nproc)}"

# ccache (when installed) is run through cmake/compile-launcher.sh, which sets
# it up so that a fresh clone in another folder on the same machine reuses
# what an earlier clone compiled.

# Phase times: wall clock, and the CPU time (user + system) of the phase's
# processes, which says more than the wall clock on a loaded machine.
phases=()
phase_start_wall=0
phase_start_cpu=0
cpu_ticks() {
  local s
  read -r -a s <"/proc/$$/stat"
  # Fields 16 and 17: user and system time of the waited-for children.
  echo $((s[15] + s[16]))
}
wall_us() { echo "${EPOCHREALTIME/[.,]/}"; }
begin_phase() {
  phase_name="$1"
  phase_start_wall=$(wall_us)
  phase_start_cpu=$(cpu_ticks)
}
end_phase() {
  local w c
  w=$(($(wall_us) - phase_start_wall))
  c=$(($(cpu_ticks) - phase_start_cpu))
  phases+=("$phase_name $w $c")
  phase_name=""
}
phase_name=""
run_start_wall=$(wall_us)
print_phases() {
  local status=$?
  if [ -n "$phase_name" ]; then end_phase; phases[-1]+=" (stopped)"; fi
  local tck total_w total_c=0 p name w c rest LC_NUMERIC=C
  tck=$(getconf CLK_TCK)
  total_w=$(($(wall_us) - run_start_wall))
  echo
  echo "Phase times (jobs: $jobs; wall clock, then CPU user+system):"
  for p in "${phases[@]}"; do
    read -r name w c rest <<<"$p"
    total_c=$((total_c + c))
    printf '  %-10s %8.1f s  %8.1f s%s\n' "$name" "$((w / 1000))e-3" "$((c * 1000 / tck))e-3" "${rest:+ $rest}"
  done
  printf '  %-10s %8.1f s  %8.1f s\n' total "$((total_w / 1000))e-3" "$((total_c * 1000 / tck))e-3"
  exit "$status"
}
trap print_phases EXIT

begin_phase setup
bash "$root/scripts/setup.sh"
end_phase

begin_phase configure
# A build folder configured with another compiler is configured afresh.
if [ -f "$build/CMakeCache.txt" ] && ! grep -q '^CMAKE_CXX_COMPILER:[A-Z]*=.*clang++-14$' "$build/CMakeCache.txt"; then
  rm -rf "$build/CMakeCache.txt" "$build/CMakeFiles"
fi
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug \
  -DCMAKE_C_COMPILER=clang-14 -DCMAKE_CXX_COMPILER=clang++-14 \
  -DZOLVAN_SANITIZE=ON -DZOLVAN_FUZZ=ON -DZOLVAN_TESTS=ON -DZOLVAN_BENCH=ON ${ZOLVAN_CMAKE_ARGS:-} >/dev/null
end_phase

begin_phase build
cmake --build "$build" -j "$jobs"
end_phase

export ASAN_OPTIONS="detect_leaks=1:abort_on_error=0:${ASAN_OPTIONS:-}"
export LSAN_OPTIONS="suppressions=$root/scripts/lsan.supp:print_suppressions=0:${LSAN_OPTIONS:-}"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1:${UBSAN_OPTIONS:-}"
begin_phase tests
(cd "$build" && ctest --output-on-failure -j "$jobs" --timeout 300 "$@")
end_phase
