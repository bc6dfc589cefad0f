#!/usr/bin/env bash
# Plays a folder made here (two short songs, a broken one and a CUE sheet
# over a third) with qirvo_console --once, typing three play order changes,
# and checks the printed events: every song starts in name order, the
# broken one is skipped with its event, the others finish and are heard in
# the capture output; a run of only a broken song ends too.
#   console_test.sh BIN_DIR
set -euo pipefail
bin="$1"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
mkdir "$work/songs"
sox -n -r 44100 -c 2 -b 16 "$work/songs/1.wav" synth 1 sine 440 vol 0.5
sox -n -r 44100 -c 2 -b 16 "$work/a.wav" synth 1 sine 660 vol 0.5
lame --silent "$work/a.wav" "$work/songs/2.mp3"
head -c 20000 /dev/zero | tr '\0' 'x' > "$work/songs/3.mp3"
sox -n -r 44100 -c 2 -b 16 "$work/songs/4.wav" synth 1.5 sine 880 vol 0.5
printf 'FILE "4.wav" WAVE\n  TRACK 01 AUDIO\n    INDEX 01 00:00:00\n  TRACK 02 AUDIO\n    INDEX 01 00:00:60\n' \
  > "$work/songs/4.cue"

if ! printf 'order\norder\norder\n' |
    QIRVO_AUDIO_OUTPUT="wav-append:$work/capture.wav" "$bin/qirvo_console" --once \
      --database "$work/qirvo.db" "$work/songs" > "$work/events"; then
  echo "qirvo_console failed:"; cat "$work/events"; exit 1
fi
fail() { echo "$1"; cat "$work/events"; exit 1; }
grep '^will_play song=[0-9]' "$work/events" | sed 's/.* file=//' |
  sed "s|$work/songs/||" | tr '\n' ' ' > "$work/files"
[ "$(cat "$work/files")" = "1.wav 2.mp3 3.mp3 4.wav track=1 4.wav track=2 " ] ||
  fail "songs out of order: $(cat "$work/files")"
[ "$(grep -c '^unrecognized_media ' "$work/events")" = 1 ] ||
  fail "the broken song was not reported once"
[ "$(grep -c '^finished ' "$work/events")" = 4 ] || fail "not four finished"
[ "$(grep '^order ' "$work/events" | tr '\n' ' ')" = \
  "order list order repeat order random order list " ] ||
  fail "play order keys not followed"
grep -q '^played every song once$' "$work/events" || fail "did not end"
# The four good songs last 3.5 s: 16-bit stereo at 44.1 kHz, give or take
# the decoder's delay and padding.
size=$(stat -c %s "$work/capture.wav")
[ "$size" -gt 580000 ] && [ "$size" -lt 660000 ] ||
  fail "the capture holds $size bytes, not about 3.5 s"

# A --once run whose only song cannot play ends as well. No wall-time limit
# of its own: a sanitized run on a loaded machine, waiting at its end for the
# tag reader's helper, can take over a minute; the test's own timeout catches
# a run that never ends.
mkdir "$work/broken"
cp "$work/songs/3.mp3" "$work/broken/"
QIRVO_AUDIO_OUTPUT=null "$bin/qirvo_console" --once \
    --database "$work/broken.db" "$work/broken" < /dev/null > "$work/events" ||
  fail "a run of one broken song failed"
grep -q '^played every song once$' "$work/events" || fail "did not end"
