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
  exec xvfb-run --auto-servernum --server-args="-screen 0 1280x1024x24" "$program" "$@"
fi
exec "$program" "$@"
