#!/usr/bin/env bash
# Fails when a tracked C++ file differs from .clang-format. With --fix, formats
# them instead. Run by the test command, so an unformatted file turns CI red.
set -euo pipefail
cd "$(dirname "$0")/.."

mapfile -t files < <(git ls-files '*.cc' '*.h' '*.c' '*.cpp')
if [[ "${1:-}" == "--fix" ]]; then
  printf '%s\n' "${files[@]}" | xargs -P "$(nproc)" -n 50 clang-format -i
  exit 0
fi

unformatted=$(printf '%s\n' "${files[@]}" |
  xargs -P "$(nproc)" -n 50 clang-format --dry-run 2>&1 |
  sed -n 's/^\([^:]*\):[0-9]*:[0-9]*: warning:.*/\1/p' | sort -u)
if [[ -n "$unformatted" ]]; then
  echo "These files differ from .clang-format (fix: bash scripts/check_format.sh --fix):"
  echo "$unformatted"
  exit 1
fi
echo "All ${#files[@]} C++ files are formatted."
