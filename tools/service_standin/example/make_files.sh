#!/usr/bin/env bash
# Remakes the example catalogue's songs, lyrics and pictures in files/:
#   bash tools/service_standin/example/make_files.sh
# The songs are melodies of plucked notes over a low voice, as small mono
# MP3s; the lyrics are timed from the same note table as the audio, so the
# karaoke words light up with their notes. Needs sox, lame, rsvg-convert and ffmpeg.
set -euo pipefail
files="$(cd "$(dirname "$0")" && pwd)/files"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
rate=44100

# One note: "PITCH BASS BEATS" at |beat| seconds a beat, plucked, with a
# soft sine an octave or two below; "- - BEATS" is a rest.
note() {
  local out="$1" pitch="$2" bass="$3" seconds="$4"
  if [ "$pitch" = - ]; then
    sox -n -r "$rate" -c 1 -b 16 "$out" trim 0 "$seconds"
    return
  fi
  sox -n -r "$rate" -c 2 -b 32 -t sox - synth "$seconds" pluck "$pitch" \
    sine "$bass" | sox -V1 - -c 1 "$out" remix 1v0.7,2v0.25 \
    fade 0.005 "$seconds" 0.08
}

# song NAME BEAT_SECONDS LEAD_SECONDS NOTES...: files/NAME.mp3 from
# "PITCH/BASS/BEATS" notes after |lead| seconds of quiet.
song() {
  local name="$1" beat="$2" lead="$3"
  shift 3
  local parts=() n=0
  note "$work/lead.wav" - - "$lead"
  parts+=("$work/lead.wav")
  for item in "$@"; do
    IFS=/ read -r pitch bass beats <<<"$item"
    n=$((n + 1))
    note "$work/$name-$n.wav" "$pitch" "$bass" \
      "$(awk -v b="$beat" -v k="$beats" 'BEGIN { printf "%.3f", b * k }')"
    parts+=("$work/$name-$n.wav")
  done
  note "$work/tail.wav" - - 1
  parts+=("$work/tail.wav")
  sox "${parts[@]}" "$work/$name.wav" gain -n -3
  lame --silent --noreplaygain -m m -b 32 --resample 44.1 \
    --tt "$name" "$work/$name.wav" "$files/$name.mp3"
}

# A line of the first song: seven words on the melody's eight beats (the
# last word held for two).
twinkle_beat=0.4
twinkle_lead=1.0
twinkle_lines=(
  "一 闪 一 闪 亮 晶 晶"
  "满 天 都 是 小 星 星"
  "挂 在 天 上 放 光 明"
  "好 像 许 多 小 眼 睛"
)
song twinkle "$twinkle_beat" "$twinkle_lead" \
  C4/C3/1 C4/C3/1 G4/E3/1 G4/E3/1 A4/F3/1 A4/F3/1 G4/E3/2 \
  F4/D3/1 F4/D3/1 E4/C3/1 E4/C3/1 D4/G2/1 D4/G2/1 C4/C3/2 \
  G4/E3/1 G4/E3/1 F4/D3/1 F4/D3/1 E4/C3/1 E4/C3/1 D4/G2/2 \
  G4/E3/1 G4/E3/1 F4/D3/1 F4/D3/1 E4/C3/1 E4/C3/1 D4/G2/2

# The lyric twice: line-timed (LRC) and word-timed (TRC, "<ms>word").
# Times carry milliseconds ("[00:04.200]"): the lyric reader takes the
# fraction's digits as milliseconds, and three digits read the same either
# way.
stamp() {
  awk -v s="$1" 'BEGIN { m = int(s / 60); printf "[%02d:%06.3f]", m, s - m * 60 }'
}
{
  printf '[ti:小星星]\n[ar:Example Singer]\n[al:Example Album]\n'
  i=0
  for line in "${twinkle_lines[@]}"; do
    stamp "$(awk -v l="$twinkle_lead" -v b="$twinkle_beat" -v i="$i" \
      'BEGIN { print l + i * 8 * b }')"
    printf '%s\n' "${line// /}"
    i=$((i + 1))
  done
} >"$files/twinkle.lrc"
{
  printf '[ti:小星星]\n[ar:Example Singer]\n[al:Example Album]\n'
  i=0
  ms=$(awk -v b="$twinkle_beat" 'BEGIN { print int(b * 1000 + 0.5) }')
  for line in "${twinkle_lines[@]}"; do
    stamp "$(awk -v l="$twinkle_lead" -v b="$twinkle_beat" -v i="$i" \
      'BEGIN { print l + i * 8 * b }')"
    read -r -a words <<<"$line"
    for k in "${!words[@]}"; do
      if [ "$k" -eq $((${#words[@]} - 1)) ]; then
        printf '<%d>%s' $((ms * 2)) "${words[$k]}"
      else
        printf '<%d>%s' "$ms" "${words[$k]}"
      fi
    done
    printf '\n'
    i=$((i + 1))
  done
} >"$files/twinkle.trc"

song joy 0.35 0.5 \
  E4/C3/1 E4/C3/1 F4/C3/1 G4/C3/1 G4/G2/1 F4/G2/1 E4/C3/1 D4/G2/1 \
  C4/C3/1 C4/C3/1 D4/G2/1 E4/C3/1 E4/C3/1.5 D4/G2/0.5 D4/G2/2

# The singer's picture and the album's, small JPEGs drawn from SVG.
picture() {
  rsvg-convert -w 160 -h 160 -o "$work/$1.png" /dev/stdin
  ffmpeg -loglevel error -y -i "$work/$1.png" -q:v 4 "$files/$1.jpg"
}
picture singer <<'EOF'
<svg xmlns="http://www.w3.org/2000/svg" width="160" height="160">
  <defs><radialGradient id="g"><stop offset="0" stop-color="#ffd36b"/>
  <stop offset="1" stop-color="#c2410c"/></radialGradient></defs>
  <rect width="160" height="160" fill="url(#g)"/>
  <circle cx="80" cy="62" r="30" fill="#fff7e0"/>
  <ellipse cx="80" cy="160" rx="52" ry="46" fill="#fff7e0"/>
</svg>
EOF
picture album <<'EOF'
<svg xmlns="http://www.w3.org/2000/svg" width="160" height="160">
  <defs><linearGradient id="g" x2="0" y2="1"><stop offset="0"
  stop-color="#1e3a8a"/><stop offset="1" stop-color="#0f766e"/>
  </linearGradient></defs>
  <rect width="160" height="160" fill="url(#g)"/>
  <polygon fill="#fde68a" points="80,30 92,66 130,66 99,88 111,124 80,102
    49,124 61,88 30,66 68,66"/>
  <circle cx="30" cy="140" r="4" fill="#bfdbfe"/>
  <circle cx="136" cy="28" r="3" fill="#bfdbfe"/>
  <circle cx="140" cy="132" r="3" fill="#bfdbfe"/>
</svg>
EOF
