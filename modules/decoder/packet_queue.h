// What the demux thread hands an output pin's delivery thread: packets, new
// segments and the end of the stream, in order. Pushing never blocks, so
// the demux thread reads ahead while downstream holds a delivery (a paused
// renderer); how far ahead is the splitter's to bound.

#ifndef MODULES_DECODER_PACKET_QUEUE_H_
#define MODULES_DECODER_PACKET_QUEUE_H_

#include <stdint.h>

#include <condition_variable>
#include <deque>
#include <mutex>

#include "modules/decoder/ffmpeg.h"

namespace codec_module {

struct QueuedItem {
  enum class Kind { kPacket, kNewSegment, kEndOfStream };
  Kind kind = Kind::kPacket;
  PacketPtr packet;  // kPacket only.
  // kPacket: relative to the segment (INT64_MIN: no times); kNewSegment:
  // the segment's start and stop.
  int64_t start = 0;
  int64_t stop = 0;
};

class PacketQueue {
 public:
  void Push(QueuedItem item);
  // Blocks until an item comes; false once closed.
  bool Pop(QueuedItem* item);
  // Drops what is queued and ends every Pop until Open.
  void Close();
  void Open();

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  std::deque<QueuedItem> items_;
  bool closed_ = true;
};

}  // namespace codec_module

#endif  // MODULES_DECODER_PACKET_QUEUE_H_
