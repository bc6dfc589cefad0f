// The bytes a demuxer reads: the source filter's stream as the splitter's
// input pin reaches it, or the stream handed to the media-info export.

#ifndef MODULES_DECODER_BYTE_SOURCE_H_
#define MODULES_DECODER_BYTE_SOURCE_H_

#include <stdint.h>

namespace codec_module {

class ByteSource {
 public:
  virtual ~ByteSource() = default;

  // Reads up to |length| bytes at |position| into |buffer|. Blocks while a
  // stream that is still arriving waits for them. Returns the count read,
  // 0 at the end, or -1 on an error or when a flush cut the read short.
  virtual int Read(int64_t position, int length, uint8_t* buffer) = 0;
  // The size in bytes, or -1 when it is not known (yet) or 0.
  virtual int64_t Size() = 0;
};

}  // namespace codec_module

#endif  // MODULES_DECODER_BYTE_SOURCE_H_
