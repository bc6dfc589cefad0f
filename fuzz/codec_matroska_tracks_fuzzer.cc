// Matroska files whose audio the core splits and the codec module decodes:
// the core's container opens the bytes, each audio track's media types go
// to the module's decoders as the core's splitter would offer them, and
// every packet of those tracks is decoded, then a seek to the middle and a
// little more.

#include <stddef.h>
#include <stdint.h>

#include <map>
#include <memory>
#include <vector>

#include "kestrel/media/matroska_container.h"
#include "kestrel/media/media_source.h"
#include "kestrel/media/memory_stream_test_util.h"
#include "modules/decoder/codec_media_type.h"
#include "modules/decoder/format_rows.h"
#include "modules/decoder/stream_decoder.h"

namespace {

// Bounds for inputs that would otherwise run (or grow) without end.
constexpr int kMaxReads = 3000;
constexpr int64_t kMaxFrames = 20 * 1000 * 1000;

struct ParametersDeleter {
  void operator()(AVCodecParameters* codec) const {
    avcodec_parameters_free(&codec);
  }
};

using Decoders =
    std::map<int32_t, std::unique_ptr<codec_module::StreamDecoder>>;

// The first of the track's types a decoder row of the module takes.
std::unique_ptr<codec_module::StreamDecoder> DecoderFor(const Track& track) {
  for (const auto& type : track.media_types()) {
    std::unique_ptr<AVCodecParameters, ParametersDeleter> codec(
        avcodec_parameters_alloc());
    if (codec && codec_module::ReadWaveMediaType(*type, codec.get()) &&
        codec_module::DecoderRowForCodec(codec->codec_id)) {
      return codec_module::StreamDecoder::Open(*codec);
    }
  }
  return nullptr;
}

bool DecodePackets(MatroskaContainer* container,
                   Decoders* decoders,
                   int limit,
                   int64_t* frames) {
  const codec_module::StreamDecoder::Sink sink = [frames](const uint8_t*,
                                                          int count, int64_t) {
    *frames += count;
    return *frames < kMaxFrames;
  };
  for (int i = 0; i < limit && *frames < kMaxFrames; ++i) {
    PacketList packets;
    if (!container->NextPacket(&packets) || packets.empty())
      break;
    for (const PacketRef& packet : packets) {
      auto decoder = decoders->find(packet->track_number());
      if (decoder == decoders->end() || packet->payload().empty())
        continue;
      decoder->second->Decode(
          packet->payload().data(), static_cast<int>(packet->payload().size()),
          packet->start(), codec_module::PacketTrim(), sink);
    }
  }
  for (auto& decoder : *decoders)
    decoder.second->Drain(sink);
  return *frames < kMaxFrames;
}

void Exercise(IAsyncReader* reader) {
  MatroskaContainer container(nullptr, reader);
  if (!container.Open())
    return;
  std::vector<TrackRef> tracks;
  if (!container.GetTracks(&tracks))
    return;
  Decoders decoders;
  for (const TrackRef& track : tracks) {
    if (auto decoder = DecoderFor(*track))
      decoders[track->number()] = std::move(decoder);
  }
  if (decoders.empty())
    return;
  container.PrepareStreaming();
  int64_t frames = 0;
  if (!DecodePackets(&container, &decoders, kMaxReads, &frames))
    return;
  if (container.Seek(container.duration() / 2)) {
    for (auto& decoder : decoders)
      decoder.second->Flush();
    DecodePackets(&container, &decoders, 50, &frames);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  auto* stream = new MemoryStream(std::vector<uint8_t>(data, data + size));
  IBaseFilter* source = nullptr;
  CreateStreamMediaSource(stream, &source);
  stream->Release();
  if (!source)
    return 0;
  IAsyncReader* reader = nullptr;
  IEnumPins* pins = nullptr;
  IPin* pin = nullptr;
  if (SUCCEEDED(source->EnumPins(&pins))) {
    if (pins->Next(1, &pin, nullptr) == S_OK) {
      pin->QueryInterface(IID_IAsyncReader, reinterpret_cast<void**>(&reader));
      pin->Release();
    }
    pins->Release();
  }
  if (reader) {
    Exercise(reader);
    reader->Release();
  }
  source->Release();
  return 0;
}
