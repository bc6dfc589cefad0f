/*
 * Builds a packet that owns a copy of its bytes, and lets an existing one be refilled in place.
 */
#include "kestrel/media/packet.h"

Packet::Packet(int32_t track_number,
               const void* data,
               size_t length,
               int64_t start,
               int64_t stop,
               bool sync_point,
               bool third_flag)
    : track_number_(track_number),
      sync_point_(sync_point),
      third_flag_(third_flag),
      start_(start),
      stop_(stop) {
  if (data && length > 0) {
    const uint8_t* bytes = static_cast<const uint8_t*>(data);
    payload_.assign(bytes, bytes + length);
  } else {
    // Without data the payload is |length| zero bytes, to be filled later.
    payload_.resize(length);
  }
}

void Packet::Reuse(int32_t track_number,
                   size_t length,
                   int64_t start,
                   int64_t stop,
                   bool sync_point,
                   bool third_flag) {
  track_number_ = track_number;
  discontinuity_ = false;
  sync_point_ = sync_point;
  third_flag_ = third_flag;
  start_ = start;
  stop_ = stop;
  // Bytes within the old size keep their old values, so the caller must overwrite them; only
  // growth is zeroed.
  payload_.resize(length);
}
