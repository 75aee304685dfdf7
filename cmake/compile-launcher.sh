#!/usr/bin/env bash
# Compiler launcher of the build (CMAKE_<LANG>_COMPILER_LAUNCHER, set in
# cmake/ZolvanHelpers.cmake): runs each compile through ccache, when it is
# installed, so that a clone in another folder on the same machine reuses what
# an earlier clone compiled, precompiled headers included.
#
#   compile-launcher.sh <project root> <ccache program or -> <compiler> <args...>
#
# - Paths below the build folder (the working directory) are passed relative
#   to it. ccache makes the paths of the options it knows relative to its base
#   folder, but not those passed through -Xclang, which is how CMake hands the
#   precompiled header's include file to clang.
# - A precompiled header holds the absolute paths of the clone that made it,
#   so its bytes differ from clone to clone, and every source using it would
#   miss the cache. Beside each precompiled header this writes <pch>.sum, a
#   checksum of what the header is made from: the compiler's version, its
#   arguments and the preprocessed header with its macros, with the clone's
#   folders replaced by placeholders. ccache hashes the .sum instead of the
#   header (CCACHE_PCH_EXTSUM). The precompiled header itself is never taken
#   from the cache: one made in another clone names that clone's files, and
#   clang refuses it once that clone is gone.
set -uo pipefail
root="$1"
ccache="$2"
shift 2

export CCACHE_BASEDIR="${CCACHE_BASEDIR:-$root}"
export CCACHE_NOHASHDIR="${CCACHE_NOHASHDIR:-1}"
export CCACHE_PCH_EXTSUM=1
# Precompiled headers are cacheable only with these (ccache's manual).
export CCACHE_SLOPPINESS="${CCACHE_SLOPPINESS:-pch_defines,time_macros,include_file_mtime,include_file_ctime}"

args=()
out=""
emit_pch=0
prev=""
for a in "$@"; do
  if [[ $a == "$PWD"/* ]]; then
    a="${a#"$PWD"/}"
  fi
  [[ $prev == -o ]] && out="$a"
  [[ $prev == -Xclang && $a == -emit-pch ]] && emit_pch=1
  args+=("$a")
  prev="$a"
done

if [[ $emit_pch == 0 || -z $out ]]; then
  if [[ $ccache != - ]]; then
    exec "$ccache" "${args[@]}"
  fi
  exec "${args[@]}"
fi

# A precompiled header: made by the compiler itself, then its checksum.
rm -f "$out.sum"
"${args[@]}" || exit
pre=()
skip=0
for ((i = 0; i < ${#args[@]}; i++)); do
  a="${args[i]}"
  if ((skip)); then skip=0; continue; fi
  case "$a" in
    -o) pre+=(-o -); skip=1 ;;
    -c) pre+=(-E -dD) ;;
    -Xclang)
      if [[ ${args[i + 1]:-} == -emit-pch ]]; then skip=1; else pre+=("$a"); fi ;;
    *) pre+=("$a") ;;
  esac
done
build_dir="$PWD"
placeholders() { sed -e "s|$build_dir|@BUILD@|g" -e "s|$root|@ROOT@|g"; }
if ! {
  "${args[0]}" --version
  printf '%s\n' "${args[@]}" | placeholders
  "${pre[@]}" -Wno-unused-command-line-argument | placeholders
} | sha256sum >"$out.sum.tmp"; then
  echo "compile-launcher: could not checksum $out" >&2
  rm -f "$out" "$out.sum.tmp"
  exit 1
fi
mv "$out.sum.tmp" "$out.sum"
