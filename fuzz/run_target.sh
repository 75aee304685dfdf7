#!/usr/bin/env bash
# One bounded run of a fuzz target, as the test suite and scripts/fuzz.sh use it:
#   run_target.sh [--fresh] <target> <work folder> <seconds> <most inputs> <max input length> <corpus folders...>
# New inputs go to <work>/corpus, crashing inputs to <work>/crashes; the
# corpus folders (seeds, regression inputs, a kept corpus) are only read, and
# those that do not exist are left out. The exit status is the target's:
# non-zero when an input crashed, leaked, timed out or broke a sanitizer check.
# --fresh empties the work folder first (the test suite's short runs).
# ZOLVAN_FUZZ_SEED, when set, is libFuzzer's seed (0: a new one each run,
# as when it is not set).
set -euo pipefail
if [ "${1:-}" = "--fresh" ]; then
  shift
  rm -rf "$2"
fi
exe="$1" work="$2" seconds="$3" runs="$4" maxlen="$5"
shift 5
mkdir -p "$work/corpus" "$work/crashes"
dirs=()
for d in "$@"; do
  if [ -d "$d" ]; then dirs+=("$d"); fi
done
seed=()
if [ -n "${ZOLVAN_FUZZ_SEED:-}" ]; then seed=(-seed="$ZOLVAN_FUZZ_SEED"); fi
exec "$exe" "${seed[@]}" -max_total_time="$seconds" -runs="$runs" -max_len="$maxlen" -timeout=10 -rss_limit_mb=2560 \
  -print_final_stats=1 -artifact_prefix="$work/crashes/" "$work/corpus" "${dirs[@]}"
