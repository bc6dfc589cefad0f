// An FFmpeg I/O context over a ByteSource: FFmpeg's reads and seeks become
// reads of the source at the position FFmpeg keeps. A set abort flag makes
// every read fail at once, so a flush ends whatever the demuxer was doing;
// the bridge remembers that a read was cut, since a demuxer may be left
// half-way through a packet by it.

#ifndef MODULES_DECODER_AVIO_BRIDGE_H_
#define MODULES_DECODER_AVIO_BRIDGE_H_

#include <stdint.h>

#include <atomic>
#include <memory>

#include "modules/decoder/byte_source.h"
#include "modules/decoder/ffmpeg.h"

namespace codec_module {

class AvioBridge {
 public:
  // Null when FFmpeg cannot allocate the context.
  static std::unique_ptr<AvioBridge> Create(std::unique_ptr<ByteSource> source);
  ~AvioBridge();
  AvioBridge(const AvioBridge&) = delete;
  AvioBridge& operator=(const AvioBridge&) = delete;

  AVIOContext* context() { return context_; }
  // Any thread; takes effect at the next read.
  void SetAbort(bool abort) { abort_ = abort; }
  bool aborted() const { return abort_; }
  // Whether a read was refused for the abort since the last call.
  bool TakeInterrupted() { return interrupted_.exchange(false); }
  // Marks the demuxer as cut short by the abort in a wait of its own.
  void MarkInterrupted() { interrupted_ = true; }
  // A fresh I/O context reading from the first byte; the old one's buffer
  // and states are gone. Only while no demuxer uses the context. False when
  // FFmpeg cannot allocate it (the bridge then has none).
  bool Reset();
  // Clears the end and error states a failed or aborted read left behind.
  void ClearState();

 private:
  explicit AvioBridge(std::unique_ptr<ByteSource> source);

  static int ReadPacket(void* opaque, uint8_t* buffer, int size);
  static int64_t Seek(void* opaque, int64_t offset, int whence);
  bool MakeContext();
  void FreeContext();

  std::unique_ptr<ByteSource> source_;
  AVIOContext* context_ = nullptr;
  int64_t position_ = 0;
  std::atomic<bool> abort_{false};
  std::atomic<bool> interrupted_{false};
};

}  // namespace codec_module

#endif  // MODULES_DECODER_AVIO_BRIDGE_H_
