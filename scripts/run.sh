#!/usr/bin/env bash
# Installs what is missing, builds without sanitizers and runs the program on
# its bundled data.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
bash "$root/scripts/setup.sh"
build="$root/build/release"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DZOLVAN_SANITIZE=OFF -DZOLVAN_TESTS=OFF >/dev/null
cmake --build "$build" -j "$(nproc)"
# Until the application lands, this runs the kernel demonstration, which
# builds the object hierarchy and prints it.
exec "$build/tools/zkdemo" "$@"
