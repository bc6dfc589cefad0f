#!/usr/bin/env bash
# A process that plays and never shows a window maps none of the display,
# font, picture, text-break and desktop-bus libraries, nor those of a format
# it does not play (Vorbis, Matroska): kestrel_play plays a
# file made here on the null output, and once it reports "playing" its
# memory map is read. DISPLAY names a display, as on a desktop (none
# answers there: a process that tried to open it would have mapped Xlib by
# then).
#   maps_test.sh BIN_DIR
set -euo pipefail
bin="$1"
work="$(mktemp -d)"
player=""
cleanup() {
  [[ -n "$player" ]] && kill "$player" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

sox -n -r 44100 -c 2 -b 16 "$work/tone.wav" synth 30 sine 440
lame --silent -b 128 "$work/tone.wav" "$work/tone.mp3"
mkfifo "$work/events"
QIRVO_AUDIO_OUTPUT=null DISPLAY=:4095 "$bin/kestrel_play" "$work/tone.mp3" \
  > "$work/events" &
player=$!
# Held open until the end: the player must not lose its output meanwhile.
exec 3< "$work/events"
playing=0
while read -r line <&3; do
  if [[ "$line" == "playing cookie=1" ]]; then
    playing=1
    break
  fi
done
if [[ $playing != 1 ]]; then
  echo "kestrel_play ended before playing" >&2
  exit 1
fi
mapped="$(grep -oE '[^/ ]+\.so[.0-9]*$' "/proc/$player/maps" | sort -u)"
unwanted="$(grep -E '^lib(X|xcb|cairo|freetype|fontconfig|png|jpeg|pixman|systemd|icu|vorbis|ogg|kissfft|ebml|matroska)' \
  <<< "$mapped" || true)"
if [[ -n "$unwanted" ]]; then
  echo "a playing kestrel_play maps:" $unwanted >&2
  exit 1
fi
echo "not mapped while playing: X11, Cairo, FreeType, fontconfig, pictures, sd-bus, ICU, Vorbis, Ogg, FFT, EBML, Matroska"
