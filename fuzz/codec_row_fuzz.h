// One splitter row of the codec module over a file's bytes, read as the
// splitter reads the core's source stream: the row's demuxer opens the
// bytes and reads every packet, each audio stream's decoder (set up from the
// media type its pin would carry) decodes them, then a seek to the middle
// and a little more. The MIDI row only tells MIDI files from others and
// reads their length; the MIDI renderer reading them has a target of its
// own.

#ifndef FUZZ_CODEC_ROW_FUZZ_H_
#define FUZZ_CODEC_ROW_FUZZ_H_

#include <stddef.h>
#include <stdint.h>
#include <wchar.h>

#include <map>
#include <memory>
#include <vector>

#include "kestrel/media/memory_stream_test_util.h"
#include "modules/decoder/codec_media_type.h"
#include "modules/decoder/demuxer.h"
#include "modules/decoder/format_rows.h"
#include "modules/decoder/midi_length.h"
#include "modules/decoder/midi_splitter.h"
#include "modules/decoder/source_stream_source.h"
#include "modules/decoder/stream_decoder.h"

namespace codec_fuzz {

// Bounds for inputs that would otherwise run (or grow) without end.
constexpr int kMaxPackets = 3000;
constexpr int64_t kMaxFrames = 20 * 1000 * 1000;

struct ParametersDeleter {
  void operator()(AVCodecParameters* codec) const {
    avcodec_parameters_free(&codec);
  }
};

inline const codec_module::SplitterRow* RowNamed(const wchar_t* name) {
  size_t count = 0;
  const codec_module::SplitterRow* rows = codec_module::SplitterRows(&count);
  for (size_t i = 0; i < count; ++i) {
    if (wcscmp(rows[i].filter_name, name) == 0)
      return &rows[i];
  }
  __builtin_trap();
}

inline std::unique_ptr<codec_module::ByteSource> SourceOver(const uint8_t* data,
                                                            size_t size) {
  MemoryStream* stream =
      new MemoryStream(std::vector<uint8_t>(data, data + size));
  std::unique_ptr<codec_module::ByteSource> source(
      new codec_module::SourceStreamSource(stream));
  stream->Release();
  return source;
}

// Reads up to |limit| packets and decodes them; false once the frames
// decoded pass the bound.
inline bool DecodePackets(
    codec_module::Demuxer* demuxer,
    std::map<int, std::unique_ptr<codec_module::StreamDecoder>>* decoders,
    int limit,
    int64_t* frames) {
  codec_module::PacketPtr packet(av_packet_alloc());
  const codec_module::StreamDecoder::Sink sink = [frames](const uint8_t*,
                                                          int count, int64_t) {
    *frames += count;
    return *frames < kMaxFrames;
  };
  for (int i = 0; i < limit && *frames < kMaxFrames; ++i) {
    const int result = demuxer->ReadPacket(packet.get());
    if (result == AVERROR_EOF)
      break;
    if (result < 0)
      continue;
    auto decoder = decoders->find(packet->stream_index);
    if (decoder != decoders->end()) {
      const AVRational base = demuxer->stream(packet->stream_index)->time_base;
      const int64_t start = packet->pts == AV_NOPTS_VALUE
                                ? INT64_MIN
                                : codec_module::ToGraphTime(packet->pts, base);
      decoder->second->Decode(packet->data, packet->size, start,
                              codec_module::TrimOfPacket(packet.get()), sink);
    }
    av_packet_unref(packet.get());
  }
  for (auto& decoder : *decoders)
    decoder.second->Drain(sink);
  return *frames < kMaxFrames;
}

inline int FuzzSplitterRow(const wchar_t* name,
                           const uint8_t* data,
                           size_t size) {
  const codec_module::SplitterRow* row = RowNamed(name);
  if (row->kind == codec_module::SplitterKind::kMidi) {
    std::unique_ptr<codec_module::ByteSource> source = SourceOver(data, size);
    int64_t length = 0;
    if (codec_module::IsMidiFile(source.get()))
      codec_module::MidiLength(source.get(), &length);
    return 0;
  }
  std::unique_ptr<codec_module::Demuxer> demuxer =
      codec_module::Demuxer::Open(SourceOver(data, size), row->formats, true);
  if (!demuxer)
    return 0;
  std::map<int, std::unique_ptr<codec_module::StreamDecoder>> decoders;
  for (int index : demuxer->audio_streams()) {
    CMediaType type;
    std::unique_ptr<AVCodecParameters, ParametersDeleter> codec(
        avcodec_parameters_alloc());
    if (!codec_module::MakeStreamMediaType(demuxer->stream(index), 0, &type) ||
        !codec_module::ReadStreamMediaType(type, codec.get()) ||
        !codec_module::DecoderRowForCodec(codec->codec_id)) {
      continue;
    }
    if (auto decoder = codec_module::StreamDecoder::Open(*codec))
      decoders[index] = std::move(decoder);
  }
  int64_t frames = 0;
  if (!DecodePackets(demuxer.get(), &decoders, kMaxPackets, &frames))
    return 0;
  // Half the inputs seek after a read a stop cut short, as a seek during
  // play does: the file is opened again and must be the same file.
  if (size > 0 && (data[size - 1] & 1)) {
    codec_module::PacketPtr refused(av_packet_alloc());
    demuxer->Abort();
    demuxer->ReadPacket(refused.get());
    demuxer->ClearAbort();
  }
  if (demuxer->Seek(demuxer->duration() / 2)) {
    for (auto& decoder : decoders)
      decoder.second->Flush();
    DecodePackets(demuxer.get(), &decoders, 50, &frames);
  }
  return 0;
}

}  // namespace codec_fuzz

#endif  // FUZZ_CODEC_ROW_FUZZ_H_
