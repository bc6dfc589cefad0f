// Packet: one piece of compressed payload with its track and times, shared
// between a container, its splitter and an output pin's delivery thread.

#ifndef KESTREL_MEDIA_PACKET_H_
#define KESTREL_MEDIA_PACKET_H_

#include <stdint.h>

#include <deque>
#include <limits>
#include <memory>
#include <new>
#include <type_traits>
#include <utility>
#include <vector>

// No time, everywhere in the splitter framework.
constexpr int64_t kNoTime = std::numeric_limits<int64_t>::min();

// Leaves the bytes a vector grows by uninitialised: a payload is always
// written over, so clearing it first would be wasted work.
template <typename T>
class UninitializedAllocator : public std::allocator<T> {
 public:
  template <typename U>
  struct rebind {
    using other = UninitializedAllocator<U>;
  };
  UninitializedAllocator() = default;
  template <typename U>
  UninitializedAllocator(const UninitializedAllocator<U>&) noexcept {}

  template <typename U>
  void construct(U* p) noexcept(std::is_nothrow_default_constructible_v<U>) {
    ::new (static_cast<void*>(p)) U;
  }
  template <typename U, typename... Args>
  void construct(U* p, Args&&... args) {
    ::new (static_cast<void*>(p)) U(std::forward<Args>(args)...);
  }
};

class Packet {
 public:
  using Payload = std::vector<uint8_t, UninitializedAllocator<uint8_t>>;

  // The payload is copied from `data`; a null `data` gives `length`
  // uninitialised bytes for the caller to fill.
  Packet(int32_t track_number,
         const void* data,
         size_t length,
         int64_t start,
         int64_t stop,
         bool sync_point,
         bool third_flag);
  Packet(const Packet&) = delete;
  Packet& operator=(const Packet&) = delete;

  // Makes this packet a new one of `length` uninitialised bytes, keeping
  // the payload's storage (PacketPool).
  void Reuse(int32_t track_number,
             size_t length,
             int64_t start,
             int64_t stop,
             bool sync_point,
             bool third_flag);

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
  const Payload& payload() const { return payload_; }
  Payload& payload() { return payload_; }

 private:
  int32_t track_number_;
  bool discontinuity_ = false;
  bool sync_point_;
  bool third_flag_;
  int64_t start_;
  int64_t stop_;
  Payload payload_;
};

using PacketRef = std::shared_ptr<Packet>;
using PacketList = std::deque<PacketRef>;

#endif  // KESTREL_MEDIA_PACKET_H_
