#!/usr/bin/env bash
# Plays an online song with qirvo_console --once against the services'
# stand-in program serving a catalogue made here, into a WAV capture, and
# checks the printed events (the song is announced as a stream, opens,
# finishes) and that the capture holds about the song's length of sound.
#   console_online_test.sh BIN_DIR
set -euo pipefail
bin="$1"
work="$(mktemp -d)"
standin_pid=""
cleanup() {
  if [ -n "$standin_pid" ]; then kill "$standin_pid" 2>/dev/null || true; fi
  rm -rf "$work"
}
trap cleanup EXIT
mkdir -p "$work/catalogue/files"
sox -n -r 44100 -c 2 -b 16 "$work/song.wav" synth 3 sine 440 vol 0.5
lame --silent -b 128 "$work/song.wav" "$work/catalogue/files/song.mp3"
cat > "$work/catalogue/catalogue.json" <<'JSON'
{
  "songs": [
    {
      "music_id": 3001,
      "name": "online",
      "singer": "stand-in",
      "url_list": [
        {"file": "song.mp3", "bitrate": 128, "type": 2, "format": "mp3",
         "duration": "00:03"}
      ]
    }
  ]
}
JSON

"$bin/service_standin" "$work/catalogue" > "$work/standin" 2>&1 &
standin_pid=$!
for _ in $(seq 1 100); do
  grep -q '^QIRVO_CONNECT_TO=' "$work/standin" && break
  sleep 0.1
done
connect_to="$(sed -n 's/^QIRVO_CONNECT_TO=//p' "$work/standin")"
[ -n "$connect_to" ] || { echo "the stand-in did not start:"; cat "$work/standin"; exit 1; }

if ! QIRVO_CONNECT_TO="$connect_to" QIRVO_AUDIO_OUTPUT="wav:$work/capture.wav" \
    "$bin/qirvo_console" --once --database "$work/qirvo.db" --online 3001 \
    < /dev/null > "$work/events"; then
  echo "qirvo_console failed:"; cat "$work/events"; exit 1
fi
fail() { echo "$1"; cat "$work/events"; exit 1; }
grep -q '^will_play_stream song=' "$work/events" || fail "not played as a stream"
grep -q '^opened song=' "$work/events" || fail "never opened"
[ "$(grep -c '^finished ' "$work/events")" = 1 ] || fail "not finished once"
grep -q '^played every song once$' "$work/events" || fail "did not end"
# 3 s of 16-bit stereo at 44.1 kHz; the fade-in keeps the bytes, and the
# decoder's delay and padding add a little.
size=$(stat -c %s "$work/capture.wav")
[ "$size" -gt 500000 ] && [ "$size" -lt 560000 ] ||
  fail "the capture holds $size bytes, not about 3 s"
