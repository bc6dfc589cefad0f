#include "modules/decoder/source_stream_source.h"

#include <limits>

namespace codec_module {

namespace {

// Streams of unknown size report the largest value.
constexpr int64_t kUnknownSize = std::numeric_limits<int64_t>::max();

}  // namespace

SourceStreamSource::SourceStreamSource(ISourceStream* stream)
    : stream_(stream) {
  stream_->AddRef();
}

SourceStreamSource::~SourceStreamSource() {
  stream_->Release();
}

int SourceStreamSource::Read(int64_t position, int length, uint8_t* buffer) {
  if (length <= 0 || position < 0)
    return length == 0 ? 0 : -1;
  const int64_t size = Size();
  if (size >= 0 && position >= size)
    return 0;
  if (position != position_) {
    if (FAILED(stream_->SetPosition(position))) {
      position_ = -1;
      return -1;
    }
    position_ = position;
  }
  int32_t read = 0;
  const HRESULT hr = stream_->Read(buffer, length, &read);
  if (read < 0 || read > length)
    read = 0;
  position_ += read;
  if (read > 0)
    return read;
  // Nothing came: the end of a file (E_FAIL past the last byte), the end of
  // an arriving stream (S_FALSE), or a flush; the caller tells the last
  // from its own abort.
  if (hr == S_FALSE || (size >= 0 && position_ >= size))
    return 0;
  bool at_end = false;
  if (SUCCEEDED(stream_->IsEndOfStream(&at_end)) && at_end)
    return 0;
  return -1;
}

int64_t SourceStreamSource::Size() {
  int64_t size = 0;
  if (FAILED(stream_->GetSize(&size)) || size <= 0 || size == kUnknownSize)
    return -1;
  return size;
}

}  // namespace codec_module
