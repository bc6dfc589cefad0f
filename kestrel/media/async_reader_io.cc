/*
 * Turns libebml's seek and read calls into positioned SyncRead calls; the file position is kept
 * here and moves only on a seek or a complete read.
 */
#include "kestrel/media/async_reader_io.h"

#include <limits>

AsyncReaderIO::AsyncReaderIO(IAsyncReader* reader) : reader_(reader) {
  reader_->AddRef();
  LONGLONG total = 0;
  LONGLONG available = 0;
  if (SUCCEEDED(reader_->Length(&total, &available)))
    length_ = total;
}

AsyncReaderIO::~AsyncReaderIO() {
  reader_->Release();
}

uint32_t AsyncReaderIO::read(void* buffer, size_t size) {
  if (size == 0)
    return 0;
  // A read the interface cannot express is a failed one.
  if (size > static_cast<size_t>(std::numeric_limits<LONG>::max()))
    return 0;
  // SyncRead answers S_FALSE when the stream ends inside the request, so only S_OK counts;
  // otherwise the position stays where it was.
  if (reader_->SyncRead(position_, static_cast<LONG>(size),
                        static_cast<BYTE*>(buffer)) != S_OK) {
    return 0;
  }
  position_ += static_cast<int64_t>(size);
  return static_cast<uint32_t>(size);
}

void AsyncReaderIO::setFilePointer(int64_t offset, libebml::seek_mode mode) {
  switch (mode) {
    case libebml::seek_current:
      position_ += offset;
      break;
    case libebml::seek_end:
      position_ = length_ + offset;
      break;
    default:
      position_ = offset;
      break;
  }
}
