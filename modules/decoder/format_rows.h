// Which formats each class of the module serves. The core tries the
// module's splitter and decoder classes in the order of its candidate
// tables; each row here has one job, so a file is claimed by exactly one
// splitter and each codec by exactly one decoder. MP3, Matroska and WAVE
// are the core's own and are claimed by no row.

#ifndef MODULES_DECODER_FORMAT_ROWS_H_
#define MODULES_DECODER_FORMAT_ROWS_H_

#include <stddef.h>

#include "modules/decoder/ffmpeg.h"
#include "platform/com.h"

namespace codec_module {

enum class SplitterKind {
  kDemuxer,  // An FFmpeg demuxer over the source's bytes.
  kMidi,     // Hands a MIDI file to the system's MIDI renderer.
};

struct SplitterRow {
  GUID clsid;
  const wchar_t* filter_name;
  SplitterKind kind;
  // FFmpeg input format names, ended by null; none for MIDI.
  const char* const* formats;
};

struct DecoderRow {
  GUID clsid;
  const wchar_t* filter_name;
  // Ended by AV_CODEC_ID_NONE.
  const AVCodecID* codecs;
};

const SplitterRow* FindSplitterRow(REFCLSID clsid);
const DecoderRow* FindDecoderRow(REFCLSID clsid);

// The demuxer row whose job is the FFmpeg input format |name|, or null.
const SplitterRow* SplitterRowForFormat(const char* name);
bool RowTakesCodec(const DecoderRow& row, AVCodecID codec);
// The decoder row of |codec|, or null when no row decodes it.
const DecoderRow* DecoderRowForCodec(AVCodecID codec);

const SplitterRow* SplitterRows(size_t* count);

}  // namespace codec_module

#endif  // MODULES_DECODER_FORMAT_ROWS_H_
