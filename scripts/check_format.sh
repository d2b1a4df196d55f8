#!/usr/bin/env bash
# Fails, naming the files, when clang-format would change any C++ file git tracks: the committed
# .clang-format is the one style of the tree. The formatter's version is pinned, because another
# version formats some constructs differently.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."
formatter=clang-format-14
if ! command -v "$formatter" > /dev/null; then
  echo "check_format: $formatter is missing (Debian package clang-format; scripts/setup.sh installs it)" >&2
  exit 1
fi
if ! git rev-parse --is-inside-work-tree > /dev/null 2>&1; then
  echo "check_format: not a git checkout, so the tracked files are unknown" >&2
  exit 1
fi
mapfile -t files < <(git ls-files '*.cpp' '*.h')
if [[ ${#files[@]} -eq 0 ]]; then
  echo "check_format: no C++ files found" >&2
  exit 1
fi
unformatted=$(printf '%s\0' "${files[@]}" |
  xargs -0 -P "$(nproc)" -n 40 "$formatter" --dry-run 2>&1 | grep -oE '^[^:]+\.(cpp|h):' | sort -u || true)
if [[ -n "$unformatted" ]]; then
  echo "check_format: these files differ from .clang-format (run $formatter -i on them):" >&2
  echo "$unformatted" | tr -d ':' >&2
  exit 1
fi
echo "check_format: ${#files[@]} files as .clang-format formats them"
