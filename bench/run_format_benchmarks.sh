#!/usr/bin/env bash
# Builds the benchmarks as a release (optimised, no sanitizers, no tests) in a build folder of
# their own, runs every format benchmark against its peer at 100,000 and 1,000,000 rows (the
# Excel 97 ones at 60,000, the most a worksheet holds of the trial) and ends with one table.
# Each side is timed in rounds, alternating, every timed child a new process (bench/bench_support.h,
# Round_Schedule):
#   - fresh: nothing done before the child, as a user meets a file opened just after the program
#     started. Their medians (BENCH_FRESH_ROUNDS, at least 5) give the ratio and "met" or "missed";
#   - after idle: 15 s of idle before each child (BENCH_IDLE_ROUNDS, 3), as a user meets a file
#     opened after a pause; on a virtual machine the host has then taken back the memory left free,
#     and each first touch of such a page costs its fault. Printed beside, with its own result;
#   - pre-touched: 8 GB touched and freed before each child (BENCH_PRE_TOUCHED_ROUNDS, 1; 0 leaves
#     it out), so that no side pays the host. An extra column, never the verdict.
# Beside them: both peak memories (fresh rounds), our time on every core where the peer had one,
# and the warm figure (the same operation in a process that built or read the data before).
# Compressed books are timed against the gzip program at the same level, file to file, in fresh
# rounds only (the memory plays no part there).
#
#   bash bench/run_format_benchmarks.sh            build, then run everything
#   SIZES="100000" bash bench/run_format_benchmarks.sh   other sizes (rows)
#   OPERATIONS=0 ...                               leave out sort, factors and row deletion
#   BENCH_IDLE_ROUNDS=0 BENCH_PRE_TOUCHED_ROUNDS=0 ... the verdict alone (quicker)
#
# The machine may be shared: the table is only worth the ratios, measured side by side.
set -euo pipefail

SOURCE_DIR="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
BUILD_DIR="${BENCH_BUILD_DIR:-$SOURCE_DIR/build-bench}"
JOBS="${JOBS:-3}"
SIZES="${SIZES:-100000 1000000}"
XLS_SIZES="${XLS_SIZES:-60000}"
OPERATIONS="${OPERATIONS:-1}"
LOG="${BENCH_LOG:-$BUILD_DIR/format_benchmarks.log}"
export BENCH_FRESH_ROUNDS="${BENCH_FRESH_ROUNDS:-5}"
export BENCH_IDLE_ROUNDS="${BENCH_IDLE_ROUNDS:-3}"
export BENCH_PRE_TOUCHED_ROUNDS="${BENCH_PRE_TOUCHED_ROUNDS:-1}"

export CCACHE_BASEDIR="$SOURCE_DIR"
export CCACHE_NOHASHDIR=1
cmake -S "$SOURCE_DIR" -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=Release -DMIRELTA_SANITIZE=OFF \
    -DMIRELTA_BUILD_TESTS=OFF -DMIRELTA_BUILD_BENCHMARKS=ON >/dev/null
cmake --build "$BUILD_DIR" -j "$JOBS" --target mirelta_format_once bench_csv bench_r_data bench_xls_read \
    bench_xls_writer bench_xlsx_read bench_xlsx_write bench_compressed_files bench_sheet_storage bench_sort bench_factor_building bench_row_operations

BIN="$BUILD_DIR/bin"
: >"$LOG"
echo "load at the start: $(uptime)" | tee -a "$LOG"
started=$SECONDS

# One benchmark program at the given row counts; its output goes to the screen and the log.
run() {
    local program="$1"
    shift
    local filter
    filter="$(printf '/%s(/|$)|' "$@")"
    filter="${filter%|}"
    "$BIN/$program" --benchmark_filter="$filter" 2>&1 | tee -a "$LOG"
}

# Operations a user waits for on a million rows (target: under a second each).
OPS_LOG="$BUILD_DIR/operation_benchmarks.log"
: >"$OPS_LOG"
if [ "$OPERATIONS" = 1 ]; then
    "$BIN/bench_sort" --benchmark_filter='Sort_Two_Keys/1000000/' 2>&1 | tee -a "$OPS_LOG"
    "$BIN/bench_factor_building" --benchmark_filter='Text_To_Factor/1000000/100000' 2>&1 | tee -a "$OPS_LOG"
    "$BIN/bench_row_operations" --benchmark_filter='Delete_Block_With_And_Without_Undo' 2>&1 | tee -a "$OPS_LOG"
fi
# shellcheck disable=SC2086
{
    run bench_csv $SIZES
    run bench_r_data $SIZES
    run bench_xlsx_read $SIZES
    run bench_xlsx_write $SIZES
    run bench_xls_read $XLS_SIZES
    run bench_xls_writer $XLS_SIZES
    run bench_compressed_files $SIZES
    "$BIN/bench_sheet_storage" --benchmark_filter='Fresh_Memory/(1000000|10000000)/' 2>&1 | tee -a "$LOG"
}

echo
echo "load at the end: $(uptime); $(( (SECONDS - started) / 60 )) min of benchmarks"
if [ "$OPERATIONS" = 1 ]; then
    echo "Operations on a million rows (target: under a second each):"
    grep -E '^(Sort_Two_Keys|Text_To_Factor|Delete_Block)' "$OPS_LOG" || true
    echo
fi
echo "Fresh process for ours (one core where the peer has one), the peer timed in process (R's load in a fresh R)."
echo "Verdict: medians of $BENCH_FRESH_ROUNDS fresh rounds, nothing done before a timed child."
echo "Beside it: medians of $BENCH_IDLE_ROUNDS rounds after 15 s of idle before each timed child, and of"
echo "$BENCH_PRE_TOUCHED_ROUNDS pre-touched (8 GB touched and freed before each timed child; not the verdict)."
echo "Compressed books: file to file in the benchmark's process against the gzip program, fresh rounds only."
{
    echo "job|rows|ours|peer|ratio|target|result|ours idle|peer idle|ratio idle|result idle|ratio pre-touched|our peak MB|peer peak MB|ours, every core|warm"
    grep '^TABLE|' "$LOG" | cut -d'|' -f2-
} | column -t -s '|'
