#!/usr/bin/env bash
# The codec module is asked only for what the core cannot play itself.
#  - With the module beside the core, MP3, Matroska and WAVE play without it:
#    it is never loaded for them (a WAVE file passes over the module's rows
#    ahead of the WAVE splitter), while a FLAC file does map it.
#  - The core's own Matroska module (with the EBML libraries) is loaded for
#    the Matroska file alone.
#  - A core whose folder holds no codec module still plays MP3, Matroska
#    and WAVE, and refuses FLAC.
#   codec_module_test.sh BIN_DIR
set -euo pipefail
bin="$1"
work="$(mktemp -d)"
player=""
trap '[ -n "$player" ] && kill -KILL "$player" 2>/dev/null; rm -rf "$work"' EXIT

sox -n -r 44100 -c 2 -b 16 "$work/tone.wav" synth 3 sine 440 sine 660 vol 0.5
lame --silent -b 192 "$work/tone.wav" "$work/tone.mp3"
oggenc -Q -q 4 -o "$work/tone.ogg" "$work/tone.wav"
mkvmerge -q -o "$work/tone.mkv" "$work/tone.ogg"
flac --silent -f -o "$work/tone.flac" "$work/tone.wav"

# Plays $2 with the kestrel_play in folder $1, pausing a second in; the
# process's mapped files while it is paused go to $3, the loader's account
# of the files it loaded to $4. The events come through a pipe the script
# blocks on, and the player is held stopped from its "paused" event until
# its map is read: a loaded machine could otherwise let it resume and end
# first.
play_paused() {
  local events="$work/events" log="$work/log" line paused=0
  rm -f "$events"
  mkfifo "$events"
  : > "$log"
  LD_DEBUG=files LD_DEBUG_OUTPUT="$4" QIRVO_AUDIO_OUTPUT=null \
    "$1/kestrel_play" --pause-at 300 --resume-after 1000 "$2" > "$events" &
  player=$!
  exec 3< "$events"
  while read -r line <&3; do
    echo "$line" >> "$log"
    if [ "$line" = "paused cookie=1" ]; then
      kill -STOP "$player"
      paused=1
      break
    fi
  done
  [ "$paused" = 1 ] || { echo "$2 did not pause:"; cat "$log"; exit 1; }
  cat "/proc/$player/maps" > "$3"
  kill -CONT "$player"
  cat <&3 >> "$log"
  exec 3<&-
  wait "$player" || { echo "$2 did not finish:"; cat "$log"; exit 1; }
  player=""
  grep -q '^finished cookie=1$' "$log"
}

for file in tone.mp3 tone.mkv tone.wav tone.flac; do
  rm -f "$work"/loads*
  play_paused "$bin" "$work/$file" "$work/maps" "$work/loads"
  if [ "$file" = tone.mkv ]; then
    grep -q '/kestrel_matroska\.so$' "$work/maps" ||
      { echo "the Matroska module is not mapped while Matroska plays"; exit 1; }
  elif grep -E 'kestrel_matroska\.so|libebml|libmatroska' "$work"/loads*; then
    echo "the Matroska module was loaded for $file"
    exit 1
  fi
  if [ "$file" = tone.flac ]; then
    grep -q '/decoder\.so$' "$work/maps" ||
      { echo "the module is not mapped while FLAC plays"; exit 1; }
    continue
  fi
  if grep -E '/decoder\.so$|libavformat|libavcodec' "$work/maps"; then
    echo "the module is mapped while $file plays"
    exit 1
  fi
  if grep -q 'decoder\.so' "$work"/loads*; then
    echo "the module was loaded for $file"
    exit 1
  fi
done

# The core in a folder of its own, without the module.
alone="$work/alone"
mkdir "$alone"
for f in kestrel_play kestrel.so kestrel_matroska.so libplatform.so quartz.so; do
  ln "$bin/$f" "$alone/$f" 2>/dev/null || cp "$bin/$f" "$alone/$f"
done
for file in tone.mp3 tone.mkv tone.wav; do
  play_paused "$alone" "$work/$file" "$work/maps" "$work/loads_alone"
done
QIRVO_AUDIO_OUTPUT=null "$alone/kestrel_play" "$work/tone.flac" \
  > "$work/flac_events" || true
grep -q '^unrecognized_media cookie=1$' "$work/flac_events" ||
  { echo "FLAC opened without the module:"; cat "$work/flac_events"; exit 1; }
