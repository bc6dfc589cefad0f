#!/usr/bin/env bash
# Builds the fuzz targets with clang and libFuzzer (AddressSanitizer and
# UndefinedBehaviorSanitizer on) in their own build folder and fuzzes one.
set -euo pipefail
top="$(cd "$(dirname "$0")/.." && pwd)"

targets() {
  for f in "$top"/fuzz/*_fuzzer.cc; do
    basename "$f" _fuzzer.cc
  done
}

usage() {
  cat <<USAGE
usage: scripts/fuzz.sh TARGET [MINUTES] [-- LIBFUZZER_OPTIONS...]
       scripts/fuzz.sh --build        (builds every target, fuzzes none)

Builds fuzz/TARGET_fuzzer.cc with clang-14 and libFuzzer
(-fsanitize=fuzzer,address,undefined) in build/fuzz (or \$QIRVO_FUZZ_BUILD_DIR)
and fuzzes it for MINUTES minutes (default 10). The fuzzer starts from the
seeds in fuzz/corpus/TARGET and the reproducers in fuzz/regressions/TARGET,
and keeps what it finds in build/fuzz/corpus/TARGET. A crash is written to
build/fuzz/artifacts/TARGET/; to keep it from coming back, fix it and copy the
file into fuzz/regressions/TARGET/: the test suite replays that folder.
Seeds that need sox and lame are remade with scripts/make_fuzz_seeds.sh.

Run several at once on a shared machine with "nice -n 10" and \$QIRVO_JOBS
(build jobs, default 4). To reproduce a crash:
  build/fuzz/bin/fuzz_TARGET build/fuzz/artifacts/TARGET/crash-...

Targets: $(targets | tr '\n' ' ')
USAGE
}

if [ $# -lt 1 ] || [ "$1" = "-h" ] || [ "$1" = "--help" ]; then
  usage
  exit $(( $# < 1 ? 2 : 0 ))
fi
target="$1"
shift
minutes=10
if [ $# -gt 0 ] && [ "$1" != "--" ]; then
  minutes="$1"
  shift
fi
if [ $# -gt 0 ] && [ "$1" = "--" ]; then shift; fi
case "$minutes" in
  '' | *[!0-9]* | 0)
    echo "fuzz.sh: MINUTES must be a whole number above 0" >&2
    exit 2
    ;;
esac
if [ "$target" != "--build" ] && [ ! -f "$top/fuzz/${target}_fuzzer.cc" ]; then
  echo "fuzz.sh: no target \"$target\"" >&2
  usage >&2
  exit 2
fi

# clang and its libFuzzer runtime.
if ! command -v clang++-14 >/dev/null ||
   ! ls /usr/lib/llvm-14/lib/clang/*/lib/linux/libclang_rt.fuzzer-x86_64.a \
       >/dev/null 2>&1; then
  SUDO=""
  if [ "$(id -u)" != 0 ]; then SUDO=sudo; fi
  export DEBIAN_FRONTEND=noninteractive
  $SUDO apt-get install -y -q --no-install-recommends clang-14 libclang-rt-14-dev
fi

build="${QIRVO_FUZZ_BUILD_DIR:-$top/build/fuzz}"
jobs="${QIRVO_JOBS:-4}"
export CCACHE_BASEDIR="$top"
export CCACHE_NOHASHDIR=1
# Several runs at once share the build: one builds at a time.
mkdir -p "$build"
exec 9>"$build/.build.lock"
flock 9
# Debug keeps the checks on; -O1 keeps the fuzzer fast enough.
cmake -S "$top" -B "$build" -G Ninja \
  -DCMAKE_C_COMPILER=clang-14 -DCMAKE_CXX_COMPILER=clang++-14 \
  -DCMAKE_BUILD_TYPE=Debug \
  -DCMAKE_C_FLAGS="-O1" -DCMAKE_CXX_FLAGS="-O1" \
  -DQIRVO_SANITIZE=ON -DQIRVO_FUZZ=ON -DQIRVO_BUILD_TESTS=OFF >/dev/null
if [ "$target" = "--build" ]; then
  cmake --build "$build" -j "$jobs" --target $(targets | sed 's/^/fuzz_/')
  exit 0
fi
cmake --build "$build" -j "$jobs" --target "fuzz_$target"
flock -u 9

corpus="$build/corpus/$target"
artifacts="$build/artifacts/$target"
mkdir -p "$corpus" "$artifacts"
seeds=()
for dir in "$top/fuzz/corpus/$target" "$top/fuzz/regressions/$target"; do
  if [ -d "$dir" ]; then seeds+=("$dir"); fi
done

export ASAN_OPTIONS="${ASAN_OPTIONS:-abort_on_error=1:detect_leaks=1}"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}"
# Inputs are kept in the fuzzer's own corpus folder; the seeds in the tree
# are only read.
exec "$build/bin/fuzz_$target" \
  -max_total_time=$((minutes * 60)) -timeout=20 -rss_limit_mb=2560 \
  -print_final_stats=1 -artifact_prefix="$artifacts/" "$@" \
  "$corpus" "${seeds[@]}"
