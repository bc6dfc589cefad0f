#!/usr/bin/env bash
# Plays a file made here (a 3 s two-tone sine, as WAVE, as MP3 or as MP3
# inside a WAVE file, as Vorbis in Matroska, as a CD track of a BIN/CUE
# image, in each format of the codec module, and as FLAC, Opus and AAC in
# Matroska, which the core splits and the module decodes) through kestrel_play into
# the WAV capture output, checks the event lines and compares the captured
# PCM with a plain decode of the file (ffmpeg's for the module's formats).
# "mkv_switch" plays a Matroska file with two Vorbis tracks and switches to
# the second 0.3 s in. "KIND_seek" plays a 6 s sweep from its middle and
# checks where the sound begins. "mid" plays a tune of a MIDI file.
#   e2e_test.sh BIN_DIR wav|mp3|mp3wav|mkv|mkv_switch|cd|flac|ogg|opus|m4a|
#                       alac|wma|wv|mid|mkv_flac|mkv_opus|mkv_aac|KIND_seek
set -Eeuo pipefail
bin="$1"
kind="$2"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
# A check that fails says which, with what kestrel_play reported.
trap 'echo "e2e_test $kind: line $LINENO failed: $BASH_COMMAND" >&2;
      [ ! -f "$work/events" ] || cat "$work/events" >&2' ERR

sox -n -r 44100 -c 2 -b 16 "$work/tone.wav" synth 3 sine 440 sine 660 vol 0.5
file="$work/tone.$kind"
reference="$file"
args=()
compare=()
seek_ms=-1
if [[ "$kind" == *_seek ]]; then
  # A sweep: each stretch of it sounds like no other, so where playback
  # began can be told from the capture.
  seek_ms=3000
  kind="${kind%_seek}"
  sox -n -r 44100 -c 2 -b 16 "$work/tone.wav" synth 6 sine 200-3000 \
    sine 300-4000 vol 0.5
  file="$work/tone.$kind"
  args=(--start-at "$seek_ms")
fi

# The codec module's formats, made by Debian's encoders; what ffmpeg alone
# decodes them to is the reference.
encode() {
  case "$kind" in
    flac) flac --silent -f -o "$file" "$work/tone.wav" ;;
    ogg) oggenc -Q -q 4 -o "$file" "$work/tone.wav" ;;
    opus) opusenc --quiet --bitrate 96 "$work/tone.wav" "$file" ;;
    m4a)
      # Noise substitution fills bands from the decoder's own random state,
      # which depends on how much it decoded before: a decode that began
      # elsewhere (a seek) cannot match it sample for sample, so the seek's
      # file does without it.
      local noise=()
      [ "$seek_ms" -lt 0 ] || noise=(-aac_pns 0)
      ffmpeg -v error -i "$work/tone.wav" -c:a aac ${noise[@]+"${noise[@]}"} \
        -b:a 128k "$file"
      ;;
    alac)
      file="$work/tone.m4a"
      ffmpeg -v error -i "$work/tone.wav" -c:a alac "$file"
      ;;
    wma) ffmpeg -v error -i "$work/tone.wav" -c:a wmav2 -b:a 128k "$file" ;;
    wv) wavpack -q -y "$work/tone.wav" -o "$file" ;;
    # The core's Matroska splitter with the module's decoders behind it.
    mkv_flac | mkv_opus | mkv_aac)
      local inner="${kind#mkv_}"
      file="$work/tone.mkv"
      case "$inner" in
        flac) flac --silent -f -o "$work/inner.flac" "$work/tone.wav" ;;
        opus) opusenc --quiet --bitrate 96 "$work/tone.wav" "$work/inner.opus" ;;
        aac)
          inner=m4a
          ffmpeg -v error -i "$work/tone.wav" -c:a aac -aac_pns 0 -b:a 128k \
            "$work/inner.m4a"
          ;;
      esac
      mkvmerge -q -o "$file" "$work/inner.$inner"
      ;;
    *) return 1 ;;
  esac
  ffmpeg -v error -i "$file" -c:a pcm_s16le "$work/reference.wav"
  reference="$work/reference.wav"
}

# A MIDI file of our own: C4, E4, G4 and C5 twice, half a second each, at
# 120 beats a minute and 480 ticks a beat.
write_midi() {
  {
    printf 'MThd\x00\x00\x00\x06\x00\x00\x00\x01\x01\xe0'
    printf 'MTrk\x00\x00\x00\x53'
    printf '\x00\xff\x51\x03\x07\xa1\x20'
    for note in '\x3c' '\x40' '\x43' '\x48' '\x3c' '\x40' '\x43' '\x48'; do
      printf "\\x00\\x90${note}\\x64\\x83\\x60\\x80${note}\\x00"
    done
    printf '\x00\xff\x2f\x00'
  } > "$1"
}

# Little-endian bytes of $1, $2 of them.
le() {
  local i
  for ((i = 0; i < $2; i++)); do
    printf "\\$(printf %03o $((($1 >> (8 * i)) & 255)))"
  done
}
case "$kind" in
  mp3)
    lame --silent -b 192 "$work/tone.wav" "$file"
    ;;
  mp3wav)
    # The MP3 as the data of a WAVE file with an MPEG Layer III format block.
    lame --silent -b 192 "$work/tone.wav" "$work/tone.mp3"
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
    ;;
  mkv)
    # What libvorbis alone makes of the Ogg file is the reference.
    oggenc -Q -q 4 -o "$work/tone.ogg" "$work/tone.wav"
    mkvmerge -q -o "$file" "$work/tone.ogg"
    oggdec -Q -o "$work/reference.wav" "$work/tone.ogg"
    reference="$work/reference.wav"
    ;;
  mkv_switch)
    file="$work/tone.mkv"
    sox -n -r 44100 -c 2 -b 16 "$work/other.wav" synth 3 sine 880 sine 330 \
      vol 0.5
    oggenc -Q -q 4 -o "$work/tone.ogg" "$work/tone.wav"
    oggenc -Q -q 4 -o "$work/other.ogg" "$work/other.wav"
    mkvmerge -q -o "$file" "$work/tone.ogg" "$work/other.ogg"
    oggdec -Q -o "$work/reference.wav" "$work/other.ogg"
    oggdec -Q -o "$work/first.wav" "$work/tone.ogg"
    reference="$work/reference.wav"
    args=(--audio-track 1 --audio-track-at 300)
    ;;
  flac | ogg | opus | m4a | alac | wma | wv | mkv_flac | mkv_opus | mkv_aac)
    encode
    ;;
  mid)
    write_midi "$file"
    ;;
  cd)
    # Two tracks of raw CD audio; the second is played. A track leaves out
    # its last sector, which the comparison's tail skips.
    sox "$work/tone.wav" -t raw "$work/track2.raw"
    sox -n -r 44100 -c 2 -b 16 -t raw "$work/track1.raw" synth 1 sine 300
    cat "$work/track1.raw" "$work/track2.raw" > "$work/disc.bin"
    printf 'FILE "disc.bin" BINARY\n  TRACK 01 AUDIO\n    INDEX 01 00:00:00\n  TRACK 02 AUDIO\n    INDEX 01 00:01:00\n' \
      > "$work/disc.cue"
    file="$work/disc.cue/Track02.cda"
    sox -t raw -r 44100 -c 2 -b 16 -e signed-integer "$work/track2.raw" \
      "$work/reference.wav"
    reference="$work/reference.wav"
    ;;
esac
capture="$work/captured.wav"

if ! QIRVO_AUDIO_OUTPUT="wav:$capture" "$bin/kestrel_play" ${args[@]+"${args[@]}"} "$file" \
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
# Progress comes every 50 ms of the clock, about 60 times for 3 s on a quiet
# machine; a loaded one holds the timer up for as long as it likes (at a
# load of 67 on 8 cores, 14 reports came, one after a gap of 840 ms), so
# how many says nothing of the player here. Asked: reports while it plays,
# in order, each within the song.
grep '^progress cookie=1 ' "$work/events" | sed 's/.*position=//' \
  > "$work/positions"
[ "$(wc -l < "$work/positions")" -ge 2 ]
sort -n -c "$work/positions"
duration="$(sed -n 's/^duration cookie=1 duration=//p' "$work/events" |
  head -n 1)"
# A seek lands within 50 ms; an estimated duration may fall short by a
# little of what plays.
start=$(( seek_ms > 0 ? seek_ms * 10000 - 500000 : 0 ))
awk -v from="$start" -v to="$(( duration + 10000000 ))" \
  '$1 < from || $1 > to { exit 1 }' "$work/positions"
if [ "$kind" = mkv_switch ]; then
  grep -q '^audio_track track=1$' "$work/events"
  # From 1.5 s in, or from the switch when a loaded machine made it later,
  # the second track plays. It may go on from further than the first one
  # stopped: the switch continues from the player's position, which leads
  # what was heard after a starved output.
  "$bin/pcm_compare" "$capture" "$reference" 1500 300 2 0 "$work/first.wav"
elif [ "$kind" = mid ]; then
  # No decoder of Debian's reads MIDI: the capture must hold the tune, four
  # seconds of it, its notes where the file puts them.
  grep -q '^duration cookie=1 duration=40000000$' "$work/events"
  length="$(soxi -D "$capture")"
  awk -v l="$length" 'BEGIN { exit !(l > 3.9 && l < 4.6) }'
  for at in 0.1 0.6 1.1 1.6 2.1 2.6 3.1 3.6; do
    peak="$(sox "$capture" -n trim "$at" 0.3 stat 2>&1 |
      awk '/Maximum amplitude/ { print $3 }')"
    awk -v p="$peak" 'BEGIN { exit !(p > 0.005) }' ||
      { echo "silence at $at s: $peak"; exit 1; }
  done
elif [ "$seek_ms" -ge 0 ]; then
  # The sound after the seek begins within 50 ms of the middle, and nothing
  # is heard before it (one 10 ms block of the comparison aside).
  "$bin/pcm_compare" "$capture" "$reference" 1000 300 2 "$seek_ms" |
    tee "$work/compared"
  landing="$(sed -n 's/.*landing \(-\{0,1\}[0-9]*\) frames.*/\1/p' \
    "$work/compared")"
  [ -n "$landing" ] && [ "${landing#-}" -le 2205 ] ||
    { echo "the seek landed ${landing:-?} frames away"; exit 1; }
  stray="$(sed -n 's/.*stray \([0-9]*\) frames.*/\1/p' "$work/compared")"
  [ -n "$stray" ] && [ "$stray" -le 441 ] ||
    { echo "${stray:-?} frames were heard before the seek point"; exit 1; }
else
  "$bin/pcm_compare" "$capture" "$reference"
fi
