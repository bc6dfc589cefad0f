// A ByteSource over a pull pin's IAsyncReader, for an upstream filter that
// does not hand out its ISourceStream. Reads are kept within the reported
// length, since a short synchronous read does not say how much it read.

#ifndef MODULES_DECODER_ASYNC_READER_SOURCE_H_
#define MODULES_DECODER_ASYNC_READER_SOURCE_H_

#include "modules/decoder/byte_source.h"
#include "platform/dshow/dshow.h"

namespace codec_module {

class AsyncReaderSource final : public ByteSource {
 public:
  // Holds a reference to |reader|.
  explicit AsyncReaderSource(IAsyncReader* reader);
  ~AsyncReaderSource() override;

  int Read(int64_t position, int length, uint8_t* buffer) override;
  int64_t Size() override;

 private:
  IAsyncReader* const reader_;
};

}  // namespace codec_module

#endif  // MODULES_DECODER_ASYNC_READER_SOURCE_H_
