/*
 * Serves byte reads from an IAsyncReader by asking for the length first and clamping the request
 * to it, so a read fails whenever Size does.
 */
#include "modules/decoder/async_reader_source.h"

#include <algorithm>
#include <limits>

namespace codec_module {

AsyncReaderSource::AsyncReaderSource(IAsyncReader* reader) : reader_(reader) {
  reader_->AddRef();
}

AsyncReaderSource::~AsyncReaderSource() {
  reader_->Release();
}

int AsyncReaderSource::Read(int64_t position, int length, uint8_t* buffer) {
  if (length <= 0 || position < 0)
    return length == 0 ? 0 : -1;
  const int64_t size = Size();
  if (size < 0)
    return -1;
  if (position >= size)
    return 0;
  // With 1000 bytes in all, a read of 100 at 950 asks for 50; position is below size here, so at
  // least 1.
  const LONG wanted =
      static_cast<LONG>(std::min<int64_t>(length, size - position));
  return reader_->SyncRead(position, wanted, buffer) == S_OK ? wanted : -1;
}

int64_t AsyncReaderSource::Size() {
  LONGLONG total = 0;
  LONGLONG available = 0;
  if (FAILED(reader_->Length(&total, &available)) || total <= 0 ||
      total == std::numeric_limits<LONGLONG>::max()) {
    return -1;
  }
  return total;
}

}  // namespace codec_module
