#!/usr/bin/env bash
# Remakes the fuzz targets' seed corpora in fuzz/corpus/<target>/: short
# sounds encoded by sox and lame in every format the players read, and
# small generated files for the text and structure parsers. The seeds are
# kept in the tree (they are small), so the tests replay them without sox or
# lame; run this again when a target's input changes.
set -euo pipefail
top="$(cd "$(dirname "$0")/.." && pwd)"
out="$top/fuzz/corpus"
for tool in sox lame oggenc mkvmerge python3; do
  command -v "$tool" >/dev/null || { echo "make_fuzz_seeds: $tool is missing" >&2; exit 1; }
done
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

# Sounds: a tenth of a second each, so the seeds stay a few KB.
tone() { sox -n -r "$1" -c "$2" -b 16 "$work/tone_$1_$2.wav" synth 0.1 sine 440 vol 0.7; }
tone 8000 1
tone 11025 2
mkdir -p "$out/wave"
sox "$work/tone_8000_1.wav" -e unsigned-integer -b 8 "$out/wave/pcm8_mono.wav"
sox "$work/tone_11025_2.wav" -e signed-integer -b 16 "$out/wave/pcm16_stereo.wav"
sox "$work/tone_8000_1.wav" -e floating-point -b 32 "$out/wave/float_mono.wav"
sox "$work/tone_8000_1.wav" -e ima-adpcm "$out/wave/ima_mono.wav"
sox "$work/tone_11025_2.wav" -e ima-adpcm "$out/wave/ima_stereo.wav"
sox "$work/tone_8000_1.wav" -e ms-adpcm "$out/wave/ms_adpcm_mono.wav"
sox "$work/tone_11025_2.wav" -e ms-adpcm "$out/wave/ms_adpcm_stereo.wav"
sox "$work/tone_8000_1.wav" -e a-law "$out/wave/alaw_mono.wav"
sox "$work/tone_11025_2.wav" -e u-law "$out/wave/ulaw_stereo.wav"
# The core's WAVE splitter reads the same files, and the extensible header
# that sox writes for more than 16 bits.
mkdir -p "$out/wave_splitter"
cp "$out/wave/"*.wav "$out/wave_splitter/"
sox "$work/tone_8000_1.wav" -e signed-integer -b 24 "$out/wave_splitter/pcm24_extensible.wav"

# Vorbis in Ogg, and in Matroska with one and two tracks.
oggenc -Q -q 0 "$work/tone_11025_2.wav" -o "$work/stereo.ogg"
oggenc -Q -q 0 "$work/tone_8000_1.wav" -o "$work/mono.ogg"
mkdir -p "$out/matroska"
mkvmerge -q -o "$out/matroska/vorbis_stereo.mkv" "$work/stereo.ogg"
mkvmerge -q -o "$out/matroska/vorbis_two_tracks.mkv" "$work/stereo.ogg" "$work/mono.ogg"

# MP3: constant and variable bit rate, with and without a tag frame, MPEG-1
# and MPEG-2 rates.
lame --quiet -b 32 "$work/tone_11025_2.wav" "$work/cbr.mp3"
lame --quiet -b 8 -t "$work/tone_8000_1.wav" "$work/cbr_notag.mp3"
lame --quiet -V 6 --resample 32 "$work/tone_11025_2.wav" "$work/vbr.mp3"

# Tag reading: a short tone in each container the song list reads tags of,
# with tags in Latin and CJK text.
mkdir -p "$out/tag_read"
lame --quiet -b 32 --tt "Title Éé" --ta "歌手" --tl "专辑" --ty 2005 \
  "$work/tone_11025_2.wav" "$out/tag_read/id3.mp3"
cp "$work/tone_8000_1.wav" "$out/tag_read/plain.wav"
if command -v flac >/dev/null; then
  flac --silent -f --no-padding -T "TITLE=Flac 标题" -T "ARTIST=Band" \
    -o "$out/tag_read/tags.flac" "$work/tone_8000_1.wav"
fi
if command -v oggenc >/dev/null; then
  oggenc --quiet -q 0 -t "Ogg 标题" -a "Artist" -l "Album" \
    -o "$out/tag_read/tags.ogg" "$work/tone_8000_1.wav"
fi
if command -v ffmpeg >/dev/null; then
  ffmpeg -loglevel error -y -i "$work/tone_8000_1.wav" -c:a aac -b:a 16k \
    -metadata title="M4A 标题" -metadata artist="Artist" \
    "$out/tag_read/tags.m4a"
  ffmpeg -loglevel error -y -i "$work/tone_8000_1.wav" \
    -metadata title="Wave title" -metadata artist="歌手" \
    "$out/tag_read/info.wav"
fi

python3 - "$top" "$out" "$work" <<'PY'
import base64, os, struct, sys

top, out, work = sys.argv[1:4]

def put(target, name, data):
    os.makedirs(os.path.join(out, target), exist_ok=True)
    if isinstance(data, str):
        data = data.encode('utf-8')
    with open(os.path.join(out, target, name), 'wb') as f:
        f.write(data)

def read(path):
    with open(path, 'rb') as f:
        return f.read()

# MP3 container: the first byte picks strict start checks (bit 0) and a
# growing source (bit 1).
mp3s = {n: read(os.path.join(work, n)) for n in ('cbr.mp3', 'cbr_notag.mp3', 'vbr.mp3')}
id3 = b'ID3\x03\x00\x00\x00\x00\x00\x10' + b'\x00' * 16
for i, (name, data) in enumerate(sorted(mp3s.items())):
    put('mp3', name, bytes([i % 4]) + data)
    put('instant_media_info', name, data)
put('mp3', 'id3_cbr.mp3', b'\x01' + id3 + mp3s['cbr.mp3'])
put('instant_media_info', 'id3_vbr.mp3', id3 + mp3s['vbr.mp3'])
for name in ('pcm16_stereo.wav', 'ima_mono.wav', 'ms_adpcm_stereo.wav'):
    put('instant_media_info', name, read(os.path.join(out, 'wave', name)))

# ADPCM decoders: format length byte, the format block, the data.
def chunks(data):
    pos = 12
    while pos + 8 <= len(data):
        cid, size = data[pos:pos + 4], struct.unpack('<I', data[pos + 4:pos + 8])[0]
        yield cid, data[pos + 8:pos + 8 + size]
        pos += 8 + size + (size & 1)
for name in ('ima_mono.wav', 'ima_stereo.wav', 'ms_adpcm_mono.wav',
             'ms_adpcm_stereo.wav', 'alaw_mono.wav', 'ulaw_stereo.wav'):
    parts = dict(chunks(read(os.path.join(out, 'wave', name))))
    fmt, data = parts[b'fmt '], parts[b'data']
    put('adpcm', name.replace('.wav', '.bin'), bytes([len(fmt)]) + fmt + data[:2048])

# MIDI: format 0 and 1, running status, a tempo change, system exclusive.
def vlq(n):
    b = [n & 0x7F]
    n >>= 7
    while n:
        b.insert(0, 0x80 | (n & 0x7F))
        n >>= 7
    return bytes(b)
def track(events):
    body = b''.join(vlq(d) + e for d, e in events) + b'\x00\xff\x2f\x00'
    return b'MTrk' + struct.pack('>I', len(body)) + body
def smf(fmt, division, tracks):
    return b'MThd' + struct.pack('>IHHH', 6, fmt, len(tracks), division) + b''.join(tracks)
notes = [(0, b'\xff\x51\x03\x07\xa1\x20'), (0, b'\xc0\x05'), (0, b'\x90\x3c\x64'),
         (96, b'\x3e\x64'), (96, b'\x80\x3c\x40'), (0, b'\x3e\x00'),
         (10, b'\xf0\x05\x7e\x7f\x09\x01\xf7'), (0, b'\xb0\x07\x64'),
         (0, b'\xe0\x00\x40')]
put('midi', 'format0.mid', smf(0, 96, [track(notes)]))
put('midi', 'format1.mid', smf(1, 480, [track(notes[:1]), track(notes[1:]),
                                       track([(0, b'\x99\x24\x7f'), (240, b'\x89\x24\x00')])]))
put('midi', 'smpte.mid', smf(0, 0xE728, [track(notes[1:5])]))

# Registry hives.
put('registry_hive', 'small.hive',
    'QIRVO-REGISTRY 1\n'
    'K 0 \n'
    'K 133000000000000000 Software\n'
    'K 133000000000000000 Software\\Qirvo\n'
    'V 1 5100690072007600006F000000 Name\n'
    'V 4 01000000 Count\n'
    'V 3 - Empty\n'
    'K 0 Software\\Qirvo\\A%20b\n'
    'V 7 610000006200000000000000 n%25\n'
    'E 4 4\n')
put('registry_hive', 'empty.hive', 'QIRVO-REGISTRY 1\nK 0 \nE 1 0\n')

# Ini files: ANSI (GBK), UTF-8 and UTF-16 with their marks.
ini = ('; settings\n[General]\nVolume=80\nSkin=Default\n\n[Recent]\n'
       'File1=C:\\Music\\a.mp3\n;comment\nFile2=\u4e2d\u6587.mp3\r\n[Empty]\n')
put('ini', 'utf8.ini', b'\xef\xbb\xbf' + ini.encode('utf-8'))
put('ini', 'utf16.ini', b'\xff\xfe' + ini.encode('utf-16-le'))
put('ini', 'ansi.ini', ini.encode('gbk'))

# XML: the first byte picks the element asked for (0: any).
put('xml', 'skin.xml', b'\x00<?xml version="1.0" encoding="utf-8"?>\n'
    b'<!-- a skin -->\n<skin name="Default" version="2">\n'
    b'  <window id="main" x="0" y="0" w="320" h="240"><![CDATA[raw <text>]]>'
    b'<button id="play" image="play.png"/>text &amp; more &#x4E2D;&#20013;</window>\n'
    b'</skin>\n')
put('xml', 'named.xml', b'\x01<a><skin b=\'1\'><c/></skin></a>')
put('xml', 'doctype.xml', b'\x03<?xml version="1.0"?><!DOCTYPE x><x>&lt;&gt;&quot;&apos;</x>')

# Command lines: bit 0 of the first byte: NUL-separated arguments.
put('command_line', 'text.txt', b'\x00"C:\\Program Files\\Qirvo\\Qirvo.exe" --minimize '
    b'/play "D:\\Music\\a b.mp3" -volume=80 \\\\"quoted\\\\" "a""b"')
put('command_line', 'argv.txt', b'\x01/usr/bin/qirvo\x00--skin=dark\x00song.mp3\x00--\x00-x')

# Code pages: the first byte picks the page (bit 7: strict).
put('code_page', 'gbk.txt', b'\x01' + '\u4e2d\u6587\u6b4c\u66f2 ABC'.encode('gbk'))
put('code_page', 'utf8.txt', b'\x82' + '\u00e9\u4e2d\U0001f3b5'.encode('utf-8'))
put('code_page', 'latin1.txt', b'\x04caf\xe9 \x80\x9f')

# The string cipher reads Base64.
put('string_cipher', 'base64.txt', base64.b64encode(bytes(range(32))) + b'\n')
put('string_cipher', 'plain.txt', b'password')

# Vorbis packets: each a 16-bit length and its bytes, headers first, as the
# Ogg pages of oggenc's files carry them.
def ogg_packets(data):
    packets, current, i = [], b'', 0
    while i + 27 <= len(data) and data[i:i + 4] == b'OggS':
        count = data[i + 26]
        lacing = data[i + 27:i + 27 + count]
        p = i + 27 + count
        for lace in lacing:
            current += data[p:p + lace]
            p += lace
            if lace < 255:
                packets.append(current)
                current = b''
        i = p
    return packets
for name in ('stereo.ogg', 'mono.ogg'):
    packets = ogg_packets(read(os.path.join(work, name)))
    put('vorbis', name.replace('.ogg', '.bin'),
        b''.join(struct.pack('<H', len(p)) + p for p in packets))

put('url_escape', 'text.txt', 'a b&c=d/\u4e2d?x=%20+~*\''.encode('utf-8'))

# printf: flags byte (bit 7: wide format), width/precision kinds, length and
# conversion, then literal text and a text argument (16-bit counts first),
# then the values.
def printf_seed(flags, kinds, choice, literal, text, values):
    return (bytes([flags, kinds, choice]) + struct.pack('<H', len(literal)) + literal +
            struct.pack('<H', len(text)) + text + values)
put('printf', 'int.bin', printf_seed(0x01, 0x05, 0x00, b'n=', b'', struct.pack('<III', 8, 3, 12345)))
put('printf', 'wide_text.bin', printf_seed(0x80, 0x0A, 0x30 | 0x03, b'[', b'text', struct.pack('<II', 10, 2)))
put('printf', 'double.bin', printf_seed(0x02, 0x00, 0x90, b'', b'', struct.pack('<d', 3.25)))
# CUE sheets: single and multi-file, UTF-8 with a mark, GBK, REM lines.
put('cue_sheet', 'single.cue',
    b'REM GENRE Rock\r\nREM DATE 2005\r\nPERFORMER "Band"\r\nTITLE "Album"\r\n'
    b'FILE "Album.flac" WAVE\r\n  TRACK 01 AUDIO\r\n    TITLE "One"\r\n'
    b'    INDEX 01 00:00:00\r\n  TRACK 02 AUDIO\r\n    TITLE "Two"\r\n'
    b'    INDEX 00 03:58:20\r\n    INDEX 01 04:00:00\r\n')
put('cue_sheet', 'multi.cue',
    b'FILE "a.wav" WAVE\nTRACK 1 AUDIO\nINDEX 01 00:00:00\n'
    b'FILE "b.wav" WAVE\nTRACK 2 AUDIO\nINDEX 00 00:00:00\nINDEX 01 00:02:00\n')
put('cue_sheet', 'utf8.cue', '\ufeffTITLE "专辑"\nFILE "图像.ape" WAVE\nTRACK 01 AUDIO\n'
    'TITLE "第一"\nINDEX 01 01:02:03:04\n'.encode('utf-8'))
put('cue_sheet', 'gbk.cue', 'FILE "\u6b4c.wav" WAVE\nTRACK 01 AUDIO\nTITLE "\u6b4c"\n'
    'INDEX 01 00:00:00\n'.encode('gbk'))
PY

# The codec module's splitter rows: each row's formats, a tenth of a second
# of tone, made by ffmpeg and Debian's encoders.
codec_seeds() {
  local tone="$work/tone_11025_2.wav" mono="$work/tone_8000_1.wav"
  local ff=(ffmpeg -v error -y)
  mkdir -p "$out"/codec_{ogg,flac,mp4,asf,lossless,midi_row,pcm_containers,elementary,realmedia,musepack}
  "${ff[@]}" -i "$tone" -c:a libvorbis -q:a 0 "$out/codec_ogg/vorbis.ogg"
  "${ff[@]}" -i "$tone" -c:a libopus -b:a 24k "$out/codec_ogg/opus.opus"
  "${ff[@]}" -i "$mono" -c:a flac -f ogg "$out/codec_ogg/flac.oga"
  "${ff[@]}" -i "$mono" -c:a libspeex -f ogg "$out/codec_ogg/speex.spx"
  flac --silent -f -o "$out/codec_flac/stereo.flac" "$tone"
  "${ff[@]}" -i "$mono" -c:a flac -sample_fmt s32 "$out/codec_flac/deep.flac"
  "${ff[@]}" -i "$tone" -c:a aac -b:a 32k "$out/codec_mp4/aac.m4a"
  "${ff[@]}" -i "$mono" -c:a alac -f ipod "$out/codec_mp4/alac.m4a"
  "${ff[@]}" -i "$tone" -c:a wmav2 -b:a 32k "$out/codec_asf/wmav2.wma"
  "${ff[@]}" -i "$mono" -c:a wmav1 -b:a 32k -f asf "$out/codec_asf/wmav1.wma"
  wavpack -q -y "$tone" -o "$out/codec_lossless/stereo.wv"
  "${ff[@]}" -i "$mono" -c:a tta "$out/codec_lossless/mono.tta"
  "${ff[@]}" -i "$tone" -f aiff "$out/codec_pcm_containers/stereo.aiff"
  "${ff[@]}" -i "$mono" -c:a pcm_mulaw -f au "$out/codec_pcm_containers/mulaw.au"
  "${ff[@]}" -i "$mono" -c:a pcm_s24be -f caf "$out/codec_pcm_containers/s24.caf"
  "${ff[@]}" -i "$tone" -f w64 "$out/codec_pcm_containers/stereo.w64"
  "${ff[@]}" -i "$tone" -c:a aac -b:a 32k -f adts "$out/codec_elementary/adts.aac"
  "${ff[@]}" -i "$tone" -c:a ac3 -b:a 64k "$out/codec_elementary/stereo.ac3"
  "${ff[@]}" -i "$tone" -c:a eac3 -b:a 64k "$out/codec_elementary/stereo.eac3"
  "${ff[@]}" -i "$mono" -c:a real_144 -f rm "$out/codec_realmedia/ra144.ra"
  sox "$tone" -r 44100 "$work/tone_44100_2.wav"
  mpcenc --silent --overwrite "$work/tone_44100_2.wav" \
    "$out/codec_musepack/stereo.mpc"
  python3 - "$out/codec_midi_row" <<'PY'
import os, struct, sys
track = bytes([0, 0x90, 0x3C, 0x64, 0x83, 0x60, 0x80, 0x3C, 0, 0, 0xFF, 0x2F, 0])
smf = (b'MThd' + struct.pack('>IHHH', 6, 0, 1, 480) + b'MTrk' +
       struct.pack('>I', len(track)) + track)
body = b'RMID' + b'data' + struct.pack('<I', len(smf)) + smf
with open(os.path.join(sys.argv[1], 'tune.mid'), 'wb') as f:
    f.write(smf)
with open(os.path.join(sys.argv[1], 'tune.rmi'), 'wb') as f:
    f.write(b'RIFF' + struct.pack('<I', len(body)) + body)
PY
}
if command -v ffmpeg >/dev/null && command -v flac >/dev/null &&
   command -v wavpack >/dev/null && command -v mpcenc >/dev/null; then
  codec_seeds
fi
echo "make_fuzz_seeds: seeds in $out"
