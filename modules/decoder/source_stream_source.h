// A ByteSource over the core's ISourceStream. The stream's own read tells
// how many bytes came, so the end of a stream of unknown size is found
// exactly; the position is set only when the reader jumps.

#ifndef MODULES_DECODER_SOURCE_STREAM_SOURCE_H_
#define MODULES_DECODER_SOURCE_STREAM_SOURCE_H_

#include "kestrel/source_stream.h"
#include "modules/decoder/byte_source.h"

namespace codec_module {

class SourceStreamSource final : public ByteSource {
 public:
  // Holds a reference to |stream|.
  explicit SourceStreamSource(ISourceStream* stream);
  ~SourceStreamSource() override;

  int Read(int64_t position, int length, uint8_t* buffer) override;
  int64_t Size() override;

 private:
  ISourceStream* const stream_;
  int64_t position_ = -1;  // Where the stream stands; -1 when unknown.
};

}  // namespace codec_module

#endif  // MODULES_DECODER_SOURCE_STREAM_SOURCE_H_
