#!/usr/bin/env bash
# Plays a file made here (a 3 s two-tone sine, as WAVE, as MP3 or as MP3
# inside a WAVE file) through kestrel_play into the WAV capture output,
# checks the event lines and compares the captured PCM with a plain decode
# of the file.
#   e2e_test.sh BIN_DIR wav|mp3|mp3wav
set -euo pipefail
bin="$1"
kind="$2"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

sox -n -r 44100 -c 2 -b 16 "$work/tone.wav" synth 3 sine 440 sine 660 vol 0.5
if [ "$kind" != wav ]; then
  lame --silent -b 192 "$work/tone.wav" "$work/tone.mp3"
fi
file="$work/tone.$kind"
reference="$file"

# Little-endian bytes of $1, $2 of them.
le() {
  local i
  for ((i = 0; i < $2; i++)); do
    printf "\\$(printf %03o $((($1 >> (8 * i)) & 255)))"
  done
}
if [ "$kind" = mp3wav ]; then
  # The MP3 as the data of a WAVE file with an MPEG Layer III format block.
  reference="$work/tone.mp3"
  size=$(stat -c %s "$reference")
  {
    printf RIFF; le $((4 + 8 + 30 + 8 + size)) 4; printf WAVE
    printf 'fmt '; le 30 4
    le 85 2; le 2 2; le 44100 4; le 24000 4; le 1 2; le 0 2; le 12 2
    le 1 2; le 2 4; le 627 2; le 1 2; le 1393 2
    printf data; le "$size" 4
    cat "$reference"
  } > "$file"
fi
capture="$work/captured.wav"

if ! QIRVO_AUDIO_OUTPUT="wav:$capture" "$bin/kestrel_play" "$file" \
    > "$work/events"; then
  echo "kestrel_play did not finish:"; cat "$work/events"; exit 1
fi
# The open, then play and the end, in order, for the open's cookie.
grep -v '^progress ' "$work/events" | grep -v '^duration ' |
  grep 'cookie=1' | head -4 | tr '\n' ' ' > "$work/states"
expected="started cookie=1 opened cookie=1 playing cookie=1 "
if [ "$(head -c ${#expected} "$work/states")" != "$expected" ]; then
  echo "unexpected events:"; cat "$work/events"; exit 1
fi
grep -q '^finished cookie=1$' "$work/events"
grep -q '^duration cookie=1 duration=' "$work/events"
[ "$(grep -c '^progress cookie=1 ' "$work/events")" -ge 40 ]
"$bin/pcm_compare" "$capture" "$reference"
