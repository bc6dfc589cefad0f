#!/usr/bin/env bash
# Installs what the program needs, builds it and starts it.
#   bash scripts/run.sh [FILE...] [--online MUSIC_ID]...
# Until the program's window exists, the files and folders given (or, with
# none, a short tune made here) are imported as songs and played as a queue
# by the play manager with qirvo_console, on the sound card or, without one,
# on the silent null output.
set -euo pipefail
top="$(cd "$(dirname "$0")/.." && pwd)"
cd "$top"
bash scripts/install-deps.sh
build="${QIRVO_BUILD_DIR:-$top/build/release}"
export CCACHE_BASEDIR="$top"
export CCACHE_NOHASHDIR=1
cmake -S "$top" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DQIRVO_BUILD_TESTS=OFF

if cmake --build "$build" --target help | grep -q '^Qirvo:'; then
  cmake --build "$build" -j "$(nproc)"
  exec "$build/bin/Qirvo" "$@"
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
