#!/usr/bin/env bash
# Builds everything with the system's GCC in an optimised build with debug
# information (RelWithDebInfo, no sanitizers, no fuzz targets) and runs every
# test. It finds what the clang sanitizer build of scripts/test.sh does not:
# code and tests that depend on the compiler (the order in which it evaluates
# function arguments, its warnings) or on optimisation.
#
#   bash scripts/test-gcc.sh [ctest options]
#   ZOLVAN_JOBS=N          parallel build and test jobs (default: the number of cores)
#   ZOLVAN_CMAKE_ARGS="..." more options for the configure step
#
# The build folder is build/gcc; options go to ctest as in scripts/test.sh
# (`bash scripts/test-gcc.sh -L kernel`, `-R <regex>`).
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="$root/build/gcc"
jobs="${ZOLVAN_JOBS:-$(nproc)}"

bash "$root/scripts/setup.sh"

# A build folder configured with another compiler is configured afresh (the
# compiler it names may be a link, /usr/bin/c++ to g++ for one).
if [ -f "$build/CMakeCache.txt" ]; then
  cached="$(sed -n 's/^CMAKE_CXX_COMPILER:[A-Z]*=//p' "$build/CMakeCache.txt")"
  case "$(basename "$(readlink -f "$cached")")" in
    *g++*) ;;
    *) rm -rf "$build/CMakeCache.txt" "$build/CMakeFiles" ;;
  esac
fi
start=$SECONDS
CC=gcc CXX=g++ cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DZOLVAN_TESTS=ON -DZOLVAN_SANITIZE=OFF -DZOLVAN_FUZZ=OFF ${ZOLVAN_CMAKE_ARGS:-} >/dev/null
cmake --build "$build" -j "$jobs"
built=$SECONDS
status=0
(cd "$build" && ctest --output-on-failure -j "$jobs" --timeout 300 "$@") || status=$?
echo "test-gcc: build $((built - start)) s, tests $((SECONDS - built)) s (jobs: $jobs)"
exit "$status"
