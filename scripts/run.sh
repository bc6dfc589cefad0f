#!/usr/bin/env bash
# Installs what the program needs, builds it and starts it.
#   bash scripts/run.sh [FILE|FOLDER...] [--online MUSIC_ID]...
# On a display the program's window opens; the first file given plays.
# With no arguments the services' stand-in serves its example catalogue on a
# free loopback port for the program, and stops with it; QIRVO_CATALOGUE
# names another catalogue folder, QIRVO_CATALOGUE=none starts none (and a
# QIRVO_CONNECT_TO already set is used as it is).
# Without a display the files and folders given (or, with none, a short tune
# made here) are imported as songs and played as a queue by the play manager
# with qirvo_console, on the sound card or, without one, on the silent null
# output.
set -euo pipefail
top="$(cd "$(dirname "$0")/.." && pwd)"
cd "$top"
bash scripts/install-deps.sh
build="${QIRVO_BUILD_DIR:-$top/build/release}"
export CCACHE_BASEDIR="$top"
export CCACHE_NOHASHDIR=1
# Configured once: a second start goes straight to the build, whose ninja
# runs cmake again itself when a CMakeLists.txt changed. A tree configured
# with other settings (or from another source folder) is configured again.
options=(CMAKE_BUILD_TYPE=RelWithDebInfo QIRVO_BUILD_TESTS=OFF)
configured() {
  [ -f "$build/build.ninja" ] && [ -f "$build/CMakeCache.txt" ] || return 1
  local cache setting
  cache="$(sed 's/:[A-Z]*=/=/' "$build/CMakeCache.txt")"
  for setting in CMAKE_HOME_DIRECTORY="$top" CMAKE_GENERATOR=Ninja \
                 "${options[@]}"; do
    grep -qxF "$setting" <<<"$cache" || return 1
  done
}
if ! configured; then
  cmake -S "$top" -B "$build" -G Ninja "${options[@]/#/-D}"
fi

# Online songs by id are the console host's.
online=0
for arg in "$@"; do [ "$arg" = --online ] && online=1; done
if [ -n "${DISPLAY:-}" ] && [ "$online" = 0 ]; then
  cmake --build "$build" -j "$(nproc)" --target Qirvo service_standin_tool
  args=()
  for arg in "$@"; do
    case "$arg" in
      --*) args+=("$arg") ;;
      *) args+=("--open=$(realpath "$arg")") ;;
    esac
  done
  catalogue="${QIRVO_CATALOGUE:-$top/tools/service_standin/example}"
  if [ $# -gt 0 ] || [ "$catalogue" = none ] || [ -n "${QIRVO_CONNECT_TO:-}" ]
  then
    exec "$build/bin/Qirvo" "${args[@]}"
  fi
  work="$(mktemp -d)"
  standin_pid=""
  stop_standin() {
    if [ -n "$standin_pid" ]; then kill "$standin_pid" 2>/dev/null || true; fi
    rm -rf "$work"
  }
  trap stop_standin EXIT
  "$build/bin/service_standin" "$catalogue" > "$work/standin" &
  standin_pid=$!
  for _ in $(seq 1 100); do
    grep -q '^QIRVO_CA_FILE=' "$work/standin" && break
    kill -0 "$standin_pid" 2>/dev/null || break
    sleep 0.1
  done
  QIRVO_CONNECT_TO="$(sed -n 's/^QIRVO_CONNECT_TO=//p' "$work/standin")"
  QIRVO_CA_FILE="$(sed -n 's/^QIRVO_CA_FILE=//p' "$work/standin")"
  if [ -z "$QIRVO_CONNECT_TO" ]; then
    echo "run: the services' stand-in did not start; running without it" >&2
    unset QIRVO_CONNECT_TO QIRVO_CA_FILE
  else
    export QIRVO_CONNECT_TO QIRVO_CA_FILE
  fi
  "$build/bin/Qirvo"
  exit 0
fi

if [ -z "${DISPLAY:-}" ]; then
  echo "run: no display; playing through the console host" >&2
fi
cmake --build "$build" -j "$(nproc)" --target qirvo_console
files=("$@")
once=()
if [ ${#files[@]} -eq 0 ]; then
  demo="$(mktemp -d)"
  trap 'rm -rf "$demo"' EXIT
  # A few seconds of an arpeggio, as MP3.
  sox -n -r 44100 -c 2 -b 16 "$demo/tune.wav" synth 0.4 \
    pluck C4 pluck E4 : synth 0.4 pluck E4 pluck G4 : synth 0.4 pluck G4 \
    pluck C5 : synth 0.8 pluck C5 pluck E5 fade 0 0 0.3 gain -6 2>/dev/null
  lame --silent "$demo/tune.wav" "$demo/tune.mp3"
  echo "run: no file given; playing a short tune made here" >&2
  files=("$demo/tune.mp3")
  once=(--once)
fi
if [ ! -t 0 ]; then
  # Nobody to press q: play the queue once.
  once=(--once)
fi
if [ -z "${QIRVO_AUDIO_OUTPUT:-}" ] && [ ! -d /dev/snd ]; then
  echo "run: no sound card; playing on the silent null output" >&2
fi
if [ -t 0 ]; then
  echo "run: space pause, n next, b previous, f/r seek 10 s, o play order," \
       "q quit" >&2
fi
"$build/bin/qirvo_console" "${once[@]}" "${files[@]}" | grep --line-buffered -v '^progress '
