// AsyncReaderIO: the byte source libebml reads a Matroska file through,
// over the connected source pin's synchronous IAsyncReader reads.

#ifndef KESTREL_MEDIA_ASYNC_READER_IO_H_
#define KESTREL_MEDIA_ASYNC_READER_IO_H_

#include <ebml/IOCallback.h>
#include <stdint.h>

#include "platform/dshow/dshow.h"

class AsyncReaderIO : public libebml::IOCallback {
 public:
  // Takes a reference on `reader`.
  explicit AsyncReaderIO(IAsyncReader* reader);
  ~AsyncReaderIO() override;
  AsyncReaderIO(const AsyncReaderIO&) = delete;
  AsyncReaderIO& operator=(const AsyncReaderIO&) = delete;

  // All of `size` bytes or nothing: a short read leaves the position.
  uint32_t read(void* buffer, size_t size) override;
  void setFilePointer(
      int64_t offset,
      libebml::seek_mode mode = libebml::seek_beginning) override;
  size_t write(const void* buffer, size_t size) override { return 0; }
  uint64_t getFilePointer() override { return position_; }
  void close() override {}

  int64_t length() const { return length_; }

 private:
  IAsyncReader* const reader_;
  int64_t position_ = 0;
  int64_t length_ = 0;
};

#endif  // KESTREL_MEDIA_ASYNC_READER_IO_H_
