#!/usr/bin/env bash
# Installs what the build needs, configures with sanitizers, builds everything
# and runs every test through CTest. This is the README's test command.
set -euo pipefail
top="$(cd "$(dirname "$0")/.." && pwd)"
cd "$top"

bash scripts/install-deps.sh
bash scripts/check_format.sh
# Includes against the layer order fail before anything is built; the
# self-test proves the check still catches a planted wrong-way include.
python3 scripts/check_includes.py
python3 scripts/check_includes.py --self-test
# No source file over 800 lines, no function over 150 (tests aside).
python3 scripts/check_lengths.py
# Every module the program loads by file name is built with it, also as the
# run command configures (tests off; configured only, in a folder of its
# own); the self-test proves the check catches a module left out.
python3 scripts/check_modules.py --self-test
python3 scripts/check_modules.py \
  --build "${QIRVO_MODULES_CHECK_DIR:-$top/build/modules-check}"

build="${QIRVO_TEST_BUILD_DIR:-$top/build/test}"
jobs="${QIRVO_JOBS:-$(nproc)}"

# ccache keys on paths relative to the clone, so a clone in another folder
# reuses the cache.
export CCACHE_BASEDIR="$top"
export CCACHE_NOHASHDIR=1
export CCACHE_MAXSIZE="${CCACHE_MAXSIZE:-5G}"

# The tests build with clang: it compiles these sources in two thirds of
# gcc's time. QIRVO_TEST_CC and QIRVO_TEST_CXX choose another compiler (the
# run command builds with the default one; both build without warnings).
cmake -S "$top" -B "$build" -G Ninja \
  -DCMAKE_C_COMPILER="${QIRVO_TEST_CC:-clang}" \
  -DCMAKE_CXX_COMPILER="${QIRVO_TEST_CXX:-clang++}" \
  -DCMAKE_BUILD_TYPE=Debug \
  -DQIRVO_SANITIZE=ON \
  -DQIRVO_BUILD_TESTS=ON \
  -DQIRVO_WERROR=ON

# Leaks are errors, in the tests and in the tools the build runs. The
# suppressions list only objects kept for the whole process on purpose.
# The runtime's record of dynamic thread-local blocks stays off: it takes a
# block that starts 16 bytes into a page for an old C library's layout and
# reads its bounds from the bytes before it, so now and then the leak check
# at exit scanned from an address like 0x24c8 and died ("Tracer caught
# signal 11") after a test had passed. Those blocks come from malloc and are
# still found through the thread's own table of them.
export LSAN_OPTIONS="${LSAN_OPTIONS:-suppressions=$top/tests/lsan.supp:print_suppressions=0}"
export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=0:halt_on_error=1:intercept_tls_get_addr=0}"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}"

# LeakSanitizer stops the process's threads with ptrace to scan their stacks
# and registers. Where ptrace is forbidden (a container without
# CAP_SYS_PTRACE whose seccomp profile blocks it, Yama ptrace_scope 3, or the
# tests running under a debugger or strace) it cannot run at all; say so
# instead of reporting every test as failed. The probe is built first, since
# the rest of the build runs sanitized tools too.
cmake --build "$build" -j "$jobs" --target lsan_probe
if [[ "$ASAN_OPTIONS" == *detect_leaks=1* ]] &&
   ! "$build/bin/lsan_probe" 2>"$build/lsan-probe.txt"; then
  if grep -q "LeakSanitizer has encountered a fatal error\|LeakSanitizer does not work under ptrace" "$build/lsan-probe.txt"; then
    echo "test.sh: LeakSanitizer cannot run here: it needs ptrace (give the" \
         "container CAP_SYS_PTRACE or a seccomp profile that allows ptrace)." >&2
  fi
  cat "$build/lsan-probe.txt" >&2
  exit 1
fi
cmake --build "$build" -j "$jobs"
cd "$build"
# Most of the suite's time is tests waiting on windows, sound and helper
# processes, not computing: two tests per core keep the cores busy (the suite
# holds at this load; it is checked at four per core).
ctest --output-on-failure --timeout 300 -j "$((jobs * 2))"
