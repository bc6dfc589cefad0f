#!/usr/bin/env bash
# Installs what the build needs, configures with sanitizers, builds everything
# and runs every test through CTest. This is the README's test command.
set -euo pipefail
top="$(cd "$(dirname "$0")/.." && pwd)"
cd "$top"

bash scripts/install-deps.sh
bash scripts/check_format.sh

build="${QIRVO_TEST_BUILD_DIR:-$top/build/test}"
jobs="${QIRVO_JOBS:-$(nproc)}"

# ccache keys on paths relative to the clone, so a clone in another folder
# reuses the cache.
export CCACHE_BASEDIR="$top"
export CCACHE_NOHASHDIR=1
export CCACHE_MAXSIZE="${CCACHE_MAXSIZE:-5G}"

cmake -S "$top" -B "$build" -G Ninja \
  -DCMAKE_BUILD_TYPE=Debug \
  -DQIRVO_SANITIZE=ON \
  -DQIRVO_BUILD_TESTS=ON \
  -DQIRVO_WERROR=ON
cmake --build "$build" -j "$jobs"

export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=0:abort_on_error=0:halt_on_error=1}"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}"
cd "$build"
ctest --output-on-failure --timeout 300 -j "$jobs"
