#!/usr/bin/env bash
# Makes the README's pictures with the program itself: builds jovar as
# scripts/run.sh does (or takes the one of a given build folder), runs it
# offscreen on the demo world with scripts/screenshots.tcl as its start-up
# script and writes docs/jovar_world.png (the world) and docs/jovar_dock.png
# (the system GUI's dock with two tool windows open).
#
#   bash scripts/screenshots.sh [build folder with run/bin/linux/jovar]
#   JOVAR_WORLD_FRAME=N   frame of the world picture (default 120, 1/50 s each)
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
if [[ $# -ge 1 ]]; then
  build="$(cd "$1" && pwd)"
else
  bash "$root/scripts/setup.sh"
  build="$root/build/release"
  cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DZOLVAN_SANITIZE=OFF -DZOLVAN_TESTS=OFF >/dev/null
  cmake --build "$build" -j "$(nproc)" --target jovar
fi
jovar="$build/run/bin/linux/jovar"
[[ -x "$jovar" ]] || { echo "screenshots: no program at $jovar" >&2; exit 1; }

mkdir -p "$root/docs"
export JOVAR_WORLD_SHOT="$root/docs/jovar_world.png"
export JOVAR_DOCK_SHOT="$root/docs/jovar_dock.png"
rm -f "$JOVAR_WORLD_SHOT" "$JOVAR_DOCK_SHOT"
# Offscreen even where there is a display; sound goes nowhere.
export SDL_VIDEODRIVER=offscreen
export ALSOFT_DRIVERS="${ALSOFT_DRIVERS:-null}"
export SDL_AUDIODRIVER="${SDL_AUDIODRIVER:-dummy}"
tmp="$(mktemp -d)"
trap 'rm -rf "$tmp"' EXIT
if [ -z "${XDG_RUNTIME_DIR:-}" ] || [ ! -d "$XDG_RUNTIME_DIR" ]; then
  export XDG_RUNTIME_DIR="$tmp"
fi
# Sanitizer builds: the program's own leak report is not what this is about.
export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=0}"
(cd "$tmp" && "$jovar" -startup "$root/scripts/screenshots.tcl" -w 640 -h 480)
for shot in "$JOVAR_WORLD_SHOT" "$JOVAR_DOCK_SHOT"; do
  [[ -s "$shot" ]] || { echo "screenshots: jovar wrote no $shot" >&2; exit 1; }
  echo "screenshots: $shot"
done
