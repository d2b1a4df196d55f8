#!/usr/bin/env bash
# What the cells' memory alone costs a fresh process, beside the CSV and R data reads it is part
# of. A sheet keeps 24 bytes a cell and 64 a row (its row record and index node): 472 bytes a row
# of the 17-column trial, where data.table and R keep 4 to 8 bytes a value. In a fresh process
# most of that memory is new pages the system clears, on a virtual machine pages the host backs
# again, and that cost is the same whatever the parse does. So each round times, in fresh
# processes on one core, alternating:
#   - our read of the trial CSV and of R's own RData file (mirelta_format_once read);
#   - fread (one thread) and load() of the same files, timed inside R, with the size of what they
#     made (object.size);
#   - the storage alone: a sheet of the trial's rows and 17 columns of numbers made as the readers
#     make their cells (mirelta_format_once storage), with the memory it took.
# Printed: each side's medians (seconds, user, system; MB) and, as fractions of the peer's read:
# the storage alone (the floor: no parse makes our read faster than its cells), our read less
# the storage, and our read with a parse as fast as the peer's, its result taken to cost what our
# storage costs a megabyte: (our storage + peer's read - our storage's seconds a MB * peer's MB).
#
#   bash bench/storage_floor.sh                      after run_format_benchmarks.sh built build-bench
#   SIZES="100000" ROUNDS=7 IDLE_ROUNDS=3 bash bench/storage_floor.sh
set -euo pipefail

SOURCE_DIR="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
BUILD_DIR="${BENCH_BUILD_DIR:-$SOURCE_DIR/build-bench}"
ONCE="$BUILD_DIR/bin/mirelta_format_once"
SIZES="${SIZES:-100000 1000000}"
ROUNDS="${ROUNDS:-5}"
IDLE_ROUNDS="${IDLE_ROUNDS:-3}"
IDLE_SECONDS="${IDLE_SECONDS:-15}"
CORE="${CORE:-$(($(nproc) - 1))}"
COLUMNS=17

for program in "$ONCE" Rscript taskset python3; do
    command -v "$program" >/dev/null || { echo "storage_floor.sh: $program is missing" >&2; exit 1; }
done
FOLDER="$(mktemp -d)"
trap 'rm -rf "$FOLDER"' EXIT

# Each side prints: seconds user system MB (ours: the resident set it added).
ONCE_FIGURES='s/seconds=([0-9.]+) peak_mb=([0-9.]+) before_mb=([0-9.]+).*user_s=([0-9.]+) system_s=([0-9.]+)/\1 \4 \5 \2 \3/'
ours() { taskset -c "$CORE" "$ONCE" "$@" | sed -E "$ONCE_FIGURES" | awk '{print $1, $2, $3, $4 - $5}'; }
peer() {
    taskset -c "$CORE" Rscript -e "suppressMessages(library(data.table)); setDTthreads(1)
t <- system.time(x <- $1); cat(t[['elapsed']], t[['user.self']], t[['sys.self']], object.size(x) / 2^20, '\n')"
}

for rows in $SIZES; do
    csv="$FOLDER/trial-$rows.csv"
    rdata="$FOLDER/trial-$rows.RData"
    "$ONCE" trial "$rows" "$csv" >/dev/null
    "$ONCE" trial "$rows" "$FOLDER/ours-$rows.RData" >/dev/null
    Rscript -e "e <- new.env(); name <- load('$FOLDER/ours-$rows.RData', envir = e)
trial <- get(name, envir = e); save(trial, file = '$rdata', version = 2, compress = FALSE)"
    for condition in fresh idle; do
        rounds=$ROUNDS
        [ "$condition" = idle ] && rounds=$IDLE_ROUNDS
        [ "$rounds" -gt 0 ] || continue
        for ((round = 0; round < rounds; ++round)); do
            for side in csv fread rdata load storage; do
                [ "$condition" = idle ] && sleep "$IDLE_SECONDS"
                case $side in
                csv) echo "csv $(ours read "$csv")" ;;
                fread) echo "fread $(peer "fread('$csv')")" ;;
                rdata) echo "rdata $(ours read "$rdata")" ;;
                load) echo "load $(peer "{ e <- new.env(); load('$rdata', envir = e); get('trial', envir = e) }")" ;;
                storage) echo "storage $(ours storage "$rows" "$COLUMNS")" ;;
                esac
            done
        done | python3 -c '
import collections, statistics, sys
rows, condition = sys.argv[1], sys.argv[2]
d = collections.defaultdict(list)
for line in sys.stdin:
    side, *figures = line.split()
    d[side].append([float(x) for x in figures])
m = {side: [statistics.median(c) for c in zip(*v)] for side, v in d.items()}
n = len(d["csv"])
print(f"{rows} rows, {condition} (medians of {n}): seconds, user, system; MB")
for side in ("csv", "fread", "rdata", "load", "storage"):
    print("  %-8s %.4f %.4f %.4f %7.1f" % (side, *m[side]))
per_mb = m["storage"][0] / m["storage"][3]
for ours, theirs, target in (("csv", "fread", 1.0), ("rdata", "load", 1.5)):
    peer = m[theirs][0]
    parity = (m["storage"][0] + peer - per_mb * m[theirs][3]) / peer
    print("  %s vs %s: ratio %.2f (target %.2f); storage alone %.2f (the floor), our read less it %.2f,"
          " with a parse as fast as the peer %.2f" % (ours, theirs, m[ours][0] / peer, target,
          m["storage"][0] / peer, (m[ours][0] - m["storage"][0]) / peer, parity))
' "$rows" "$condition"
    done
done
