// The media type between the module's splitters and its decoders: a
// compressed audio stream described so that a decoder can rebuild FFmpeg's
// codec parameters, with a WAVE format header in front for what the core
// reads of any splitter's audio pin. And the small header in front of each
// packet that carries what the demuxer said about trimming it.

#ifndef MODULES_DECODER_CODEC_MEDIA_TYPE_H_
#define MODULES_DECODER_CODEC_MEDIA_TYPE_H_

#include <stddef.h>
#include <stdint.h>

#include "modules/decoder/ffmpeg.h"
#include "platform/dshow/baseclasses.h"

namespace codec_module {

// The subtype of a stream of |codec| ({codec}-5176-4D4D-8F2A-6B1E440C9D3F).
GUID CodecSubtype(AVCodecID codec);
// The codec of one of those subtypes; AV_CODEC_ID_NONE for any other.
AVCodecID CodecOfSubtype(const GUID& subtype);

// The bits per sample the core shows for a stream: the source's own for
// lossless and PCM codecs, 16 for the others.
int SourceBitsPerSample(const AVCodecParameters* codec);

// The splitter's output type for |stream|; |file_bit_rate| (bits per
// second) stands in when the stream has none of its own. False when the
// stream cannot be described (its codec data is too large).
bool MakeStreamMediaType(const AVStream* stream,
                         int64_t file_bit_rate,
                         CMediaType* out);

// The codec parameters in a type MakeStreamMediaType made. False for any
// other type or a malformed format block.
bool ReadStreamMediaType(const AM_MEDIA_TYPE& type, AVCodecParameters* out);

// The codec parameters of a compressed stream as the core's own splitters
// describe it (a Matroska or WAVE track): a WAVE format block whose format
// tag, taken from the subtype, names the codec, and the codec data after
// it. Only AAC, Opus, FLAC, AC-3 and DTS, which the core cannot decode
// itself: false for every other tag (PCM and float it plays as they are,
// ADPCM and the like its ACM wrapper decodes) and for malformed blocks.
bool ReadWaveMediaType(const AM_MEDIA_TYPE& type, AVCodecParameters* out);

// In front of every packet the splitter delivers: how many samples the
// decoder drops from the start and the end of what the packet decodes to.
struct PacketTrim {
  uint32_t skip_start = 0;
  uint32_t discard_end = 0;
};
constexpr size_t kPacketHeaderSize = 8;
void WritePacketHeader(const PacketTrim& trim, uint8_t* out);
PacketTrim ReadPacketHeader(const uint8_t* in);
// What FFmpeg's demuxer attached to |packet|.
PacketTrim TrimOfPacket(const AVPacket* packet);

}  // namespace codec_module

#endif  // MODULES_DECODER_CODEC_MEDIA_TYPE_H_
