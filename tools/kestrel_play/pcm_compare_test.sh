#!/usr/bin/env bash
# The capture check of a track switch, on captures put together here from
# two two-tone tracks: what a player may do passes (the new track from
# further on than where the old one stopped, as after a starved output; a
# switch later than the compared part's start), and what it must not do
# fails (no switch; sound lost or turned down after the switch).
#   pcm_compare_test.sh BIN_DIR
set -euo pipefail
bin="$1"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

# Two tones with a little noise, as a lossy codec leaves them: an alignment
# whole periods of the tones away is close but not exact.
for track in first:440:660 second:880:330; do
  IFS=: read -r name left right <<< "$track"
  sox -n -r 44100 -c 2 -b 16 "$work/tone.wav" synth 3 sine "$left" \
    sine "$right" vol 0.5
  sox -n -r 44100 -c 2 -b 16 "$work/noise.wav" synth 3 whitenoise vol 0.01
  sox -m "$work/tone.wav" "$work/noise.wav" "$work/$name.wav"
done

# capture NAME PART... : the parts in order, each "first|second FROM [TO]"
# in seconds, optionally turned down ("second 1 2 0.98").
capture() {
  local name="$1" parts=() i=0
  shift
  for part in "$@"; do
    read -r track from to gain <<< "$part"
    sox "$work/$track.wav" "$work/part$i.wav" trim "$from" \
      ${to:+"=$to"} vol "${gain:-1}"
    parts+=("$work/part$i.wav")
    i=$((i + 1))
  done
  sox "${parts[@]}" "$work/$name.wav"
}

check() {
  "$bin/pcm_compare" "$work/$1.wav" "$work/second.wav" 1500 300 2 0 \
    "$work/first.wav"
}

failures=0
expect() {
  local want="$1" name="$2" got=pass
  check "$name" > "$work/$name.out" 2>&1 || got=fail
  if [ "$got" != "$want" ]; then
    echo "$name: expected $want, got $got:"
    cat "$work/$name.out"
    failures=$((failures + 1))
  fi
}

# 0.1 s of the first track, then the second from 0.442 s: 342 ms ahead.
capture skipped_ahead "first 0 0.1" "second 0.442"
expect pass skipped_ahead
# The switch comes at 1.61 s, after the compared part begins.
capture late "first 0 1.61" "second 1.61"
expect pass late
capture never "first 0"
expect fail never
# 20 ms of the second track lost well after the switch.
capture lost "first 0 0.3" "second 0.3 2.0" "second 2.02"
expect fail lost
capture turned_down "first 0 0.1" "second 0.442 1.0" "second 1.0 3 0.98"
expect fail turned_down
[ "$failures" -eq 0 ]
