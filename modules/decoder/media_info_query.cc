/*
 * Reports the technical facts of an audio file read from a byte stream, filling just the
 * out-pointers the caller gave. The stream is tried as MIDI first, whose length comes from its
 * events, and is otherwise handed over to a demuxer whose first audio stream supplies the facts.
 * The codec and container are then turned into a subtype GUID, by container where that decides,
 * else by table, else by the module's own mapping. Nothing is kept between calls.
 */
#include "modules/decoder/media_info_query.h"

#include <string.h>

#include <algorithm>

#include "modules/decoder/codec_media_type.h"
#include "modules/decoder/demuxer.h"
#include "modules/decoder/midi_length.h"
#include "modules/decoder/source_stream_source.h"

namespace codec_module {

namespace {

// Puts a WAVE format tag into the standard GUID pattern for such tags: 0x0055 gives
// 00000055-0000-0010-8000-00AA00389B71.
constexpr GUID WaveSubtype(uint32_t tag) {
  return {
      tag, 0x0000, 0x0010, {0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71}};
}

// The first character lands in the lowest byte: "RAAC" gives 0x43414152. The array size of 5
// counts the closing null, so a literal of another length does not compile.
constexpr uint32_t FourCC(const char (&code)[5]) {
  return static_cast<uint32_t>(code[0]) | static_cast<uint32_t>(code[1]) << 8 |
         static_cast<uint32_t>(code[2]) << 16 |
         static_cast<uint32_t>(code[3]) << 24;
}

// Codecs may share a subtype, as MP1 and MP2 do, so the table cannot be read backwards from
// subtype to codec.
struct SubtypeRow {
  AVCodecID codec;
  GUID subtype;
};

// clang-format off
const SubtypeRow kSubtypes[] = {
  {AV_CODEC_ID_FLAC, WaveSubtype(0xF1AC)},
  {AV_CODEC_ID_AAC, WaveSubtype(0x00FF)},
  {AV_CODEC_ID_AAC_LATM, WaveSubtype(0x00FF)},
  {AV_CODEC_ID_VORBIS, {0xCDDCA2D5, 0x6D75, 0x4F98, {0x84, 0x0E, 0x73, 0x7B, 0xED, 0xD5, 0xC6, 0x3B}}},
  {AV_CODEC_ID_WMAV1, WaveSubtype(0x0160)},
  {AV_CODEC_ID_WMAV2, WaveSubtype(0x0161)},
  {AV_CODEC_ID_WMAPRO, WaveSubtype(0x0162)},
  {AV_CODEC_ID_WMALOSSLESS, WaveSubtype(0x0163)},
  {AV_CODEC_ID_APE, {0x2AD55C5E, 0x9404, 0x48A5, {0xA6, 0x1F, 0x72, 0xF4, 0x37, 0x65, 0x2F, 0xEF}}},
  {AV_CODEC_ID_MUSEPACK7, {0x64AF4FD0, 0xA77F, 0x493C, {0xAE, 0x69, 0x92, 0x1F, 0xDB, 0x7B, 0x1B, 0xD1}}},
  {AV_CODEC_ID_MUSEPACK8, {0x64AF4FD0, 0xA77F, 0x493C, {0xAE, 0x69, 0x92, 0x1F, 0xDB, 0x7B, 0x1B, 0xD1}}},
  {AV_CODEC_ID_DTS, {0xE06D8033, 0xDB46, 0x11CF, {0xB4, 0xD1, 0x00, 0x80, 0x5F, 0x6C, 0xBB, 0xEA}}},
  {AV_CODEC_ID_AC3, {0xE06D80E4, 0xDB46, 0x11CF, {0xB4, 0xD1, 0x00, 0x80, 0x5F, 0x6C, 0xBB, 0xEA}}},
  {AV_CODEC_ID_MP3, WaveSubtype(0x0055)},
  {AV_CODEC_ID_MP2, WaveSubtype(0x0050)},
  {AV_CODEC_ID_MP1, WaveSubtype(0x0050)},
  {AV_CODEC_ID_COOK, WaveSubtype(FourCC("COOK"))},
  {AV_CODEC_ID_RA_144, WaveSubtype(FourCC("14_4"))},
  {AV_CODEC_ID_RA_288, WaveSubtype(FourCC("28_8"))},
  {AV_CODEC_ID_ATRAC3, WaveSubtype(FourCC("ATRC"))},
  {AV_CODEC_ID_SIPR, WaveSubtype(FourCC("SIPR"))},
};
// clang-format on

// Files named by their container rather than their codec.
constexpr GUID kAiffSubtype = {
    0x05B7F8B7,
    0x7588,
    0x4984,
    {0xB5, 0x7B, 0xE9, 0xE8, 0x26, 0xE5, 0x65, 0x32}};
constexpr GUID kRealAacSubtype = WaveSubtype(FourCC("RAAC"));

// Where the first audio packet lies in the file, or 0.
int64_t FirstPacketOffset(Demuxer* demuxer) {
  PacketPtr packet(av_packet_alloc());
  // This takes a packet out of the demuxer, so a later read would continue after it.
  if (!packet || demuxer->ReadPacket(packet.get()) < 0)
    return 0;
  // FFmpeg sets pos to -1 when it does not know the position; that becomes 0 as well.
  return packet->pos > 0 ? packet->pos : 0;
}

template <typename T>
void Put(T* out, T value) {
  if (out)
    *out = value;
}

}  // namespace

// The container is tested before the table, since it overrides the codec: whatever an AIFF file
// holds gets the AIFF subtype, and AAC gets one subtype in RealMedia and another elsewhere. A null
// |format| skips both tests.
GUID InfoSubtype(AVCodecID codec, const char* format) {
  if (format && strcmp(format, "aiff") == 0)
    return kAiffSubtype;
  if (format && strcmp(format, "rm") == 0 && codec == AV_CODEC_ID_AAC)
    return kRealAacSubtype;
  for (const SubtypeRow& row : kSubtypes) {
    if (row.codec == codec)
      return row.subtype;
  }
  return CodecSubtype(codec);
}

// Every return of false comes before the first Put, so the caller's variables are then unchanged.
bool QueryMediaInfo(ISourceStream* source,
                    bool strict,
                    int64_t* duration,
                    INT* bitrate,
                    GUID* subtype,
                    INT* tracks,
                    INT* sample_rate,
                    INT* channels,
                    INT* bits_per_sample,
                    INT* data_offset,
                    INT* data_length) {
  if (!source)
    return false;
  std::unique_ptr<SourceStreamSource> bytes(new SourceStreamSource(source));
  // Taken now because |bytes| is moved into the demuxer below, while the size is still needed for
  // the data length.
  const int64_t size = bytes->Size();
  int64_t midi_length = 0;
  if (MidiLength(bytes.get(), &midi_length)) {
    // Notes, not samples: no rate, channels or codec.
    const int64_t offset = MidiDataOffset(bytes.get());
    Put<int64_t>(duration, midi_length);
    Put<INT>(bitrate, 0);
    Put<GUID>(subtype, GUID_NULL);
    Put<INT>(tracks, 1);
    Put<INT>(sample_rate, 0);
    Put<INT>(channels, 0);
    Put<INT>(bits_per_sample, 0);
    // The offset is 0 for a plain MIDI file and the start of the "data" chunk's contents for a
    // RIFF one, so the length runs from the MIDI header to the end of the file.
    Put<INT>(data_offset, static_cast<INT>(offset));
    Put<INT>(data_length, static_cast<INT>(size > offset ? size - offset : 0));
    return true;
  }
  std::unique_ptr<Demuxer> demuxer =
      Demuxer::Open(std::move(bytes), nullptr, strict);
  if (!demuxer)
    return false;
  // Further audio streams are counted in |tracks| but not described. The index needs a demuxer
  // with at least one audio stream.
  const AVStream* stream = demuxer->stream(demuxer->audio_streams()[0]);
  const AVCodecParameters* codec = stream->codecpar;
  const int64_t file_rate = demuxer->bit_rate();
  // The stream's own rate is preferred, as the file's also covers whatever else the container
  // holds.
  const int64_t rate = codec->bit_rate > 0 ? codec->bit_rate : file_rate;
  Put<int64_t>(duration, demuxer->duration());
  // Capped while still 64 bits wide: 3000000000 is reported as 2147483647 instead of turning
  // negative.
  Put<INT>(bitrate, static_cast<INT>(std::min<int64_t>(rate, INT32_MAX)));
  Put<GUID>(subtype, InfoSubtype(codec->codec_id, demuxer->format_name()));
  Put<INT>(tracks, static_cast<INT>(demuxer->audio_streams().size()));
  Put<INT>(sample_rate, codec->sample_rate);
  Put<INT>(channels, codec->ch_layout.nb_channels);
  Put<INT>(bits_per_sample, SourceBitsPerSample(codec));
  // Finding the offset costs a packet read, so it is done only on request. With 5000 bytes and a
  // first packet at 200, the length is 4800; at an unknown offset it is the whole size.
  if (data_offset || data_length) {
    const int64_t offset = FirstPacketOffset(demuxer.get());
    Put<INT>(data_offset, static_cast<INT>(offset));
    // The low 32 bits, as the core keeps them.
    Put<INT>(data_length, static_cast<INT>(size > offset ? size - offset : 0));
  }
  return true;
}

}  // namespace codec_module
