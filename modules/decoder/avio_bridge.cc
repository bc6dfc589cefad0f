/*
 * Lets FFmpeg read a ByteSource through callbacks. ReadPacket and Seek share position_, which is
 * the only record of where the next read starts, as the source itself is given a position each
 * time. An abort is checked around each read and remembered in interrupted_.
 */
#include "modules/decoder/avio_bridge.h"

#include <stdio.h>

namespace codec_module {

namespace {

constexpr int kBufferSize = 32 * 1024;

}  // namespace

// static
std::unique_ptr<AvioBridge> AvioBridge::Create(
    std::unique_ptr<ByteSource> source) {
  std::unique_ptr<AvioBridge> bridge(new AvioBridge(std::move(source)));
  if (!bridge->MakeContext())
    return nullptr;
  return bridge;
}

AvioBridge::AvioBridge(std::unique_ptr<ByteSource> source)
    : source_(std::move(source)) {}

AvioBridge::~AvioBridge() {
  FreeContext();
}

bool AvioBridge::MakeContext() {
  uint8_t* buffer = static_cast<uint8_t*>(av_malloc(kBufferSize));
  if (!buffer)
    return false;
  context_ =
      avio_alloc_context(buffer, kBufferSize, 0, this, &AvioBridge::ReadPacket,
                         nullptr, &AvioBridge::Seek);
  if (!context_) {
    av_free(buffer);
    return false;
  }
  return true;
}

void AvioBridge::FreeContext() {
  if (context_) {
    // The buffer is freed through the context because FFmpeg may have replaced the one first
    // passed in, and avio_context_free does not free it.
    av_freep(&context_->buffer);
    avio_context_free(&context_);
  }
}

bool AvioBridge::Reset() {
  FreeContext();
  position_ = 0;
  interrupted_ = false;
  return MakeContext();
}

void AvioBridge::ClearState() {
  if (!context_)
    return;
  context_->eof_reached = 0;
  context_->error = 0;
}

// static
int AvioBridge::ReadPacket(void* opaque, uint8_t* buffer, int size) {
  AvioBridge* self = static_cast<AvioBridge*>(opaque);
  if (self->abort_) {
    self->interrupted_ = true;
    return AVERROR_EXIT;
  }
  const int read = self->source_->Read(self->position_, size, buffer);
  // The abort may have come while Read was blocking. Whatever it returned is then discarded and
  // position_ stays put.
  if (self->abort_) {
    self->interrupted_ = true;
    return AVERROR_EXIT;
  }
  if (read < 0)
    return AVERROR(EIO);
  if (read == 0)
    return AVERROR_EOF;
  self->position_ += read;
  return read;
}

// static
int64_t AvioBridge::Seek(void* opaque, int64_t offset, int whence) {
  AvioBridge* self = static_cast<AvioBridge*>(opaque);
  const int64_t size = self->source_->Size();
  // The force flag can be combined with whence, so it is masked off before the comparisons.
  whence &= ~AVSEEK_FORCE;
  if (whence == AVSEEK_SIZE)
    return size >= 0 ? size : AVERROR(ENOSYS);
  int64_t target;
  switch (whence) {
    case SEEK_SET:
      target = offset;
      break;
    case SEEK_CUR:
      target = self->position_ + offset;
      break;
    case SEEK_END:
      if (size < 0)
        return AVERROR(ENOSYS);
      // Offsets from the end are usually negative: -128 in 1000 bytes gives 872.
      target = size + offset;
      break;
    default:
      return AVERROR(EINVAL);
  }
  if (target < 0)
    return AVERROR(EINVAL);
  self->position_ = target;
  return target;
}

}  // namespace codec_module
