#!/usr/bin/env bash
# Installs what is missing, builds without sanitizers and runs jovar on its
# bundled data from the build's run folder (build/release/run).
#
# With a display (DISPLAY or WAYLAND_DISPLAY set) jovar opens its window and
# runs until it is closed (Esc quits once the entity input server is there).
# Without one it runs offscreen: scripts/run_offscreen.tcl, handed to jovar as
# its start-up script, saves a screenshot after JOVAR_FRAMES frames (default
# 120) and ends the program; this script then prints where the picture is.
# Arguments go to jovar.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
bash "$root/scripts/setup.sh"
build="$root/build/release"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DZOLVAN_SANITIZE=OFF -DZOLVAN_TESTS=OFF >/dev/null
cmake --build "$build" -j "$(nproc)"
jovar="$build/run/bin/linux/jovar"

if [[ -n "${DISPLAY:-}" || -n "${WAYLAND_DISPLAY:-}" ]]; then
  exec "$jovar" "$@"
fi

# No display: offscreen, bounded, silent sound output.
shot="$build/jovar_offscreen.png"
rm -f "$shot"
export ALSOFT_DRIVERS="${ALSOFT_DRIVERS:-null}"
export SDL_AUDIODRIVER="${SDL_AUDIODRIVER:-dummy}"
# The graphics stack wants a private runtime folder and complains without one
# (a bare root shell or a container has none): give it a temporary one.
if [ -z "${XDG_RUNTIME_DIR:-}" ] || [ ! -d "$XDG_RUNTIME_DIR" ]; then
  XDG_RUNTIME_DIR="$(mktemp -d)"
  export XDG_RUNTIME_DIR
  trap 'rm -rf "$XDG_RUNTIME_DIR"' EXIT
fi
export JOVAR_FRAMES="${JOVAR_FRAMES:-120}"
export JOVAR_SHOTS="$JOVAR_FRAMES $shot"
echo "No display: running jovar offscreen for $JOVAR_FRAMES frames"
"$jovar" -startup "$root/scripts/run_offscreen.tcl" "$@"
if [[ -f "$shot" ]]; then
  echo "Screenshot of the demo world: $shot"
else
  echo "jovar ran, but wrote no screenshot (see its log under ~/.local/state)" >&2
  exit 1
fi
