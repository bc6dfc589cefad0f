// Packet: one piece of compressed payload with its track and times, shared
// between a container, its splitter and an output pin's delivery thread.

#ifndef KESTREL_MEDIA_PACKET_H_
#define KESTREL_MEDIA_PACKET_H_

#include <stdint.h>

#include <deque>
#include <limits>
#include <memory>
#include <vector>

// No time, everywhere in the splitter framework.
constexpr int64_t kNoTime = std::numeric_limits<int64_t>::min();

class Packet {
 public:
  // The payload is copied from `data`; a null `data` gives `length` zero
  // bytes for the caller to fill.
  Packet(int32_t track_number,
         const void* data,
         size_t length,
         int64_t start,
         int64_t stop,
         bool sync_point,
         bool third_flag);
  Packet(const Packet&) = delete;
  Packet& operator=(const Packet&) = delete;

  int32_t track_number() const { return track_number_; }
  bool discontinuity() const { return discontinuity_; }
  void set_discontinuity(bool on) { discontinuity_ = on; }
  bool sync_point() const { return sync_point_; }
  bool third_flag() const { return third_flag_; }
  int64_t start() const { return start_; }
  int64_t stop() const { return stop_; }
  void set_times(int64_t start, int64_t stop) {
    start_ = start;
    stop_ = stop;
  }
  const std::vector<uint8_t>& payload() const { return payload_; }
  std::vector<uint8_t>& payload() { return payload_; }

 private:
  int32_t track_number_;
  bool discontinuity_ = false;
  bool sync_point_;
  bool third_flag_;
  int64_t start_;
  int64_t stop_;
  std::vector<uint8_t> payload_;
};

using PacketRef = std::shared_ptr<Packet>;
using PacketList = std::deque<PacketRef>;

#endif  // KESTREL_MEDIA_PACKET_H_
