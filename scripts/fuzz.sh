#!/usr/bin/env bash
# Builds every fuzz target (fuzz/) as a libFuzzer program with clang, AddressSanitizer and
# UndefinedBehaviorSanitizer, runs each for the given number of seconds from a copy of its seed
# corpus (tests/fixtures/fuzz/<target>), three at a time unless told, and prints a table of the inputs each
# ran and what it found. A finding is an input that crashed, leaked, ran out of time or of
# memory; it is kept under the run folder's <target>/findings/ with the run's log beside it.
#
#   scripts/fuzz.sh [seconds] [target...]     (default 600 seconds, every target)
#
# FUZZ_BUILD_DIR (default build-fuzz), FUZZ_RUN_DIR (default <build>/fuzz-runs), FUZZ_JOBS
# (default 3: the targets that run at once) and FUZZ_BUILD_JOBS (default FUZZ_JOBS: the compile
# jobs) change where and how much; on a shared machine keep both to what it can spare, e.g.
#   FUZZ_JOBS=5 FUZZ_BUILD_JOBS=4 scripts/fuzz.sh 600
# ASAN_OPTIONS given to the script are added after its own and win over them.
# The exit status is 0 when no target found anything.
set -euo pipefail

seconds=${1:-600}
shift || true
root=$(cd "$(dirname "$0")/.." && pwd)
build=${FUZZ_BUILD_DIR:-$root/build-fuzz}
runs=${FUZZ_RUN_DIR:-$build/fuzz-runs}
jobs=${FUZZ_JOBS:-3}
build_jobs=${FUZZ_BUILD_JOBS:-$jobs}

if [ $# -gt 0 ]; then
  targets=("$@")
else
  mapfile -t targets < <(grep -o 'mirelta_add_fuzz_target(fuzz_[a-z0-9_]*' "$root/fuzz/CMakeLists.txt" | cut -d'(' -f2 | sort)
fi

# Objects are shared with other clones of the tree through the compiler cache.
export CCACHE_BASEDIR="$root" CCACHE_NOHASHDIR=1
mkdir -p "$build"
CC=clang CXX=clang++ cmake -S "$root" -B "$build" -G Ninja -DMIRELTA_FUZZ=ON -DMIRELTA_SANITIZE=ON \
  -DMIRELTA_BUILD_TESTS=OFF -DMIRELTA_BUILD_BENCHMARKS=OFF > "$build/configure.log" 2>&1 ||
  { cat "$build/configure.log"; exit 2; }
cmake --build "$build" -j "$build_jobs" --target "${targets[@]}"

rm -rf "$runs"
mkdir -p "$runs"

# AddressSanitizer holds freed memory back for 256 MB of later frees by default. An input frees
# well under 1 MB (a large sheet some MB), so 16 MB still catches a use after free inside an
# input and across the next inputs; with the larger pool every allocation lands in memory that
# has left the caches, and the targets that make sheets ran several times slower for it.
export ASAN_OPTIONS="quarantine_size_mb=16${ASAN_OPTIONS:+:$ASAN_OPTIONS}"

run_target() {
  local target=$1 seconds=$2 build=$3 runs=$4 root=$5
  local folder="$runs/$target"
  mkdir -p "$folder/corpus" "$folder/findings"
  # The fuzzer adds what it learns to its corpus: a copy keeps the committed seeds as they are.
  if [ -d "$root/tests/fixtures/fuzz/$target" ]; then
    cp -r "$root/tests/fixtures/fuzz/$target/." "$folder/corpus/"
  fi
  local status=0
  "$build/fuzz/$target" -max_total_time="$seconds" -print_final_stats=1 -timeout=30 -rss_limit_mb=2048 \
    -artifact_prefix="$folder/findings/" "$folder/corpus" > "$folder/log" 2>&1 || status=$?
  echo "$status" > "$folder/status"
}
export -f run_target

printf '%s\n' "${targets[@]}" |
  xargs -P "$jobs" -I{} bash -c 'run_target "$1" "$2" "$3" "$4" "$5"' _ {} "$seconds" "$build" "$runs" "$root"

found=0
printf '%-28s %10s %12s %10s  %s\n' "target" "seconds" "inputs" "inputs/s" "findings"
for target in "${targets[@]}"; do
  folder="$runs/$target"
  inputs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$folder/log" | tail -1)
  rate=$(sed -n 's/^stat::average_exec_per_sec: *//p' "$folder/log" | tail -1)
  findings=$(find "$folder/findings" -type f | wc -l)
  status=$(cat "$folder/status")
  what="$findings"
  if [ "$findings" -gt 0 ]; then
    what="$findings ($(find "$folder/findings" -type f -printf '%f\n' | cut -d- -f1 | sort | uniq -c | awk '{printf "%s%s %s", sep, $1, $2; sep=", "}'))"
  elif [ "$status" != 0 ]; then
    what="exit status $status, see $folder/log"
    findings=1
  fi
  [ "$findings" -gt 0 ] && found=1
  printf '%-28s %10s %12s %10s  %s\n' "$target" "$seconds" "${inputs:-?}" "${rate:-?}" "$what"
done
exit "$found"
