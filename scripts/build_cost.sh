#!/usr/bin/env bash
# Measures what a clean build of the test configuration costs: builds a fresh clone of this
# repository's HEAD with the compiler cache off, then prints the CPU seconds of the whole build,
# the CPU seconds per thousand lines of C++ (sources and tests), and the ten costliest steps.
#
#   scripts/build_cost.sh [cmake flags...]     default: the flags of `make test`
#
# JOBS sets the parallelism (default: all cores); REV measures another commit than HEAD (to
# compare before and after a change in one session). The clone is removed afterwards unless
# KEEP_CLONE=1.
set -euo pipefail
repo=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
jobs=${JOBS:-$(nproc)}
flags=("$@")
if [[ ${#flags[@]} -eq 0 ]]; then
  flags=(-DMIRELTA_SANITIZE=ON -DMIRELTA_WERROR=ON -DMIRELTA_BUILD_BENCHMARKS=OFF)
fi

work=$(mktemp -d "${TMPDIR:-/tmp}/build_cost.XXXXXX")
cleanup() { [[ "${KEEP_CLONE:-0}" == 1 ]] || rm -rf "$work"; }
trap cleanup EXIT

git clone --quiet "$repo" "$work/src"
if [[ -n "${REV:-}" ]]; then
  git -C "$work/src" checkout --quiet "$REV"
fi
export CCACHE_DISABLE=1
cmake -S "$work/src" -B "$work/build" -G Ninja "${flags[@]}" > "$work/configure.log"

# `times` reports the CPU time of every finished child of the shell that runs it, so run the
# build in a subshell and let that subshell itself (not a pipeline) write its second line.
(
  cmake --build "$work/build" -j "$jobs" > "$work/build.log" 2>&1 || { tail -40 "$work/build.log" >&2; exit 1; }
  times > "$work/times.txt"
)
cpu=$(tail -1 "$work/times.txt")
to_seconds() { # "1m2.500s" -> 62.500
  local m=${1%%m*} s=${1#*m}; s=${s%s}
  awk -v m="$m" -v s="$s" 'BEGIN { printf "%.1f", m * 60 + s }'
}
read -r user_time sys_time <<< "$cpu"
user_s=$(to_seconds "$user_time")
sys_s=$(to_seconds "$sys_time")
total_s=$(awk -v u="$user_s" -v s="$sys_s" 'BEGIN { printf "%.1f", u + s }')

lines=$(cd "$work/src" && git ls-files -z -- '*.cpp' '*.h' '*.cc' '*.hpp' | xargs -0 cat | wc -l)
per_kloc=$(awk -v t="$total_s" -v l="$lines" 'BEGIN { printf "%.1f", t / (l / 1000) }')

echo "commit:                $(git -C "$work/src" rev-parse --short HEAD)"
echo "flags:                 ${flags[*]}"
echo "CPU seconds:           $total_s (user $user_s, system $sys_s) on $jobs jobs"
echo "lines of C++:          $lines"
echo "CPU seconds per kLOC:  $per_kloc"
echo "costliest steps (wall seconds from .ninja_log):"
# .ninja_log lines: start ms, end ms, mtime, output, command hash.
awk -F'\t' 'NR > 1 { printf "%8.1f  %s\n", ($2 - $1) / 1000, $4 }' "$work/build/.ninja_log" |
  sort -rn | head -10
