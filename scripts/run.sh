#!/usr/bin/env bash
# Starts the built program; arguments are passed on to it (for example -project=<file>).
# It sets the example projects up in <build folder>/example-projects (copies, so that what the
# program writes beside a project stays out of the source tree), each with the data stores that
# the program's own import and save write beside it: under the engine language ("<project>.qsv",
# through the engine server beside the program) always, under R ("<project>.Rdata") when Rscript
# is there. Without arguments it opens the single-environment one. The R jobs find the build's
# ZIRAD and pellix stand-ins through R_LIBS.
# Without a display (no DISPLAY and no WAYLAND_DISPLAY) it runs under a virtual X server.
# BUILD_DIR names the build folder (default: build-release, the release build of `make run`),
# below the source tree or as an absolute path.
# `run.sh --set-up [<example>...]` only sets the named examples up (all three without names) and
# starts nothing; EXAMPLE_PROJECTS names the folder they go into (default: <build
# folder>/example-projects). The tests set the examples up this way.
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
case ${BUILD_DIR:-build-release} in
  /*) build=$BUILD_DIR ;;
  *) build="$here/${BUILD_DIR:-build-release}" ;;
esac
program="$build/bin/mirelta"
projects=${EXAMPLE_PROJECTS:-$build/example-projects}

if [[ ! -x "$program" ]]; then
  echo "run.sh: $program is not built; run 'make run' instead" >&2
  exit 1
fi

for library in "$build/rlib-pellix" "$build/rlib"; do
  if [[ -d $library ]]; then
    export R_LIBS="$library${R_LIBS:+:$R_LIBS}"
  fi
done

# set_up_example <example folder> <project file> <data file> [<genotype file> <map file>]: copies
# the example once and writes the data stores it lacks, as a user who adds the data and saves gets
# them; a project opened without the store of its engine says so. QTL runs are made for the
# engine language only, so a QTL example has no R data store; its marker files go into its store.
set_up_example() {
  local target="$projects/$1"
  if [[ ! -f "$target/$2" ]]; then
    mkdir -p "$target"
    cp "$here/examples/$1/"* "$target/"
  fi
  local writer="$build/bin/write_example_data_store"
  if [[ ! -x $writer ]]; then
    echo "run.sh: $writer is not built; the examples have no data stores" >&2
    set_up_failed=1
    return
  fi
  local markers=()
  if [[ $# -eq 5 ]]; then
    markers=("$target/$4" "$target/$5")
  fi
  if [[ ! -f "$target/${2%.xml}.qsv" ]]; then
    "$writer" --engine-language "$target/$2" "$target/$3" "${markers[@]}" || \
      { echo "run.sh: the engine-language data store of examples/$1 was not written" >&2; set_up_failed=1; }
  fi
  if [[ ! -f "$target/${2%.xml}.Rdata" && $1 != qtl ]] && command -v Rscript >/dev/null; then
    "$writer" "$target/$2" "$target/$3" || \
      { echo "run.sh: the R data store of examples/$1 was not written" >&2; set_up_failed=1; }
  fi
}
set_up_failed=0
set_up() {
  case $1 in
    single-environment) set_up_example single-environment trial.xml trial.csv ;;
    gxe) set_up_example gxe trials.xml trials.csv ;;
    qtl) set_up_example qtl mapping.xml phenotypes.csv genotypes.txt map.txt ;;
    *) echo "run.sh: there is no example $1" >&2; return 1 ;;
  esac
}

if [[ ${1:-} == --set-up ]]; then
  shift
  if [[ $# -eq 0 ]]; then
    set -- single-environment gxe qtl
  fi
  for example in "$@"; do
    set_up "$example" || set_up_failed=1
  done
  exit "$set_up_failed"
fi
for example in single-environment gxe qtl; do
  set_up "$example"
done

if [[ $# -eq 0 ]]; then
  set -- "-project=$projects/single-environment/trial.xml"
fi

# Qt WebEngine refuses to run as root without this.
if [[ $(id -u) -eq 0 ]]; then
  export QTWEBENGINE_CHROMIUM_FLAGS="${QTWEBENGINE_CHROMIUM_FLAGS:---no-sandbox}"
fi

if [[ -z "${DISPLAY:-}" && -z "${WAYLAND_DISPLAY:-}" ]]; then
  if ! command -v xvfb-run >/dev/null; then
    echo "run.sh: no display and no xvfb-run; install xvfb (bash scripts/setup.sh)" >&2
    exit 1
  fi
  echo "run.sh: no display; running under Xvfb"
  # Ctrl+C in this terminal would reach the virtual X server too, which ends at once and takes
  # the program's display with it before the program has cleaned up. So the server runs in a
  # session of its own, and this script hands the terminal's signals on to the program alone.
  pidfile=$(mktemp)
  trap 'rm -f "$pidfile"' EXIT
  forward() { if [[ -s $pidfile ]]; then kill "-$1" "$(<"$pidfile")" 2>/dev/null || true; fi; }
  trap 'forward INT' INT
  trap 'forward TERM' TERM
  trap 'forward HUP' HUP
  setsid xvfb-run --auto-servernum --server-args="-screen 0 1280x1024x24" \
    bash -c 'echo $$ >"$0"; exec "$@"' "$pidfile" "$program" "$@" &
  runner=$!
  # A signal interrupts the wait; the program may still be ending, so wait until it has.
  while :; do
    status=0
    wait "$runner" || status=$?
    kill -0 "$runner" 2>/dev/null || break
  done
  exit "$status"
fi
exec "$program" "$@"
