#!/usr/bin/env bash
# Starts the built program; arguments are passed on to it (for example -project=<file>).
# Without arguments it opens the single-environment example project, copied into the build
# folder so that what the program writes beside the project stays out of the source tree.
# Without a display (no DISPLAY and no WAYLAND_DISPLAY) it runs under a virtual X server.
# BUILD_DIR names the build folder (default: build-release, the release build of `make run`).
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
program="$here/${BUILD_DIR:-build-release}/bin/mirelta"

if [[ ! -x "$program" ]]; then
  echo "run.sh: $program is not built; run 'make run' instead" >&2
  exit 1
fi

if [[ $# -eq 0 ]]; then
  example="$here/${BUILD_DIR:-build-release}/example-project"
  if [[ ! -f "$example/trial.xml" ]]; then
    mkdir -p "$example"
    cp "$here/examples/single-environment/trial.xml" "$here/examples/single-environment/trial.csv" "$example/"
  fi
  set -- "-project=$example/trial.xml"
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
