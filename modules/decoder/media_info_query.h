// The module's "QueryMediaInfo" export: the technical facts of a file of
// one of the module's splitter rows, from FFmpeg's probe (a MIDI file's
// length from its own events), read straight from the core's byte stream.
// Formats the core reads itself (MP3, WAVE, Matroska) are not answered.

#ifndef MODULES_DECODER_MEDIA_INFO_QUERY_H_
#define MODULES_DECODER_MEDIA_INFO_QUERY_H_

#include <stdint.h>

#include "kestrel/source_stream.h"
#include "modules/decoder/ffmpeg.h"
#include "platform/com.h"

namespace codec_module {

// The subtype the core names codecs by (its codec-name table) for a stream
// of |codec| in a file of FFmpeg format |format|; the module's own subtype
// when the core has no name for it.
GUID InfoSubtype(AVCodecID codec, const char* format);

// Every out-pointer may be null. |strict| asks for a confident
// recognition. False when the stream is none of the module's formats.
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
                    INT* data_length);

}  // namespace codec_module

#endif  // MODULES_DECODER_MEDIA_INFO_QUERY_H_
