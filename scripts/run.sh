#!/usr/bin/env bash
# Installs what the program needs, builds it and starts it.
set -euo pipefail
top="$(cd "$(dirname "$0")/.." && pwd)"
cd "$top"
bash scripts/install-deps.sh
build="${QIRVO_BUILD_DIR:-$top/build/release}"
export CCACHE_BASEDIR="$top"
export CCACHE_NOHASHDIR=1
cmake -S "$top" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DQIRVO_BUILD_TESTS=OFF
cmake --build "$build" -j "$(nproc)"
echo "The program's entry is not built yet; this command builds the libraries only." >&2
