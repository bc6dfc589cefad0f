// Keeps the megabyte buffers every network stream allocates from one input
// to the next. Under the address sanitizer each one is a fresh mapping with
// its shadow, mapped, faulted in and unmapped again: that was nearly all the
// time of an input, and held the network targets to a few dozen a second.
//
// Linked with -Wl,--wrap=calloc,--wrap=free, so the library's calls land
// here. A kept buffer is poisoned while no stream holds it, so a use after
// its stream is closed still fails as it would have; it comes back zeroed,
// as calloc gives it.

#include <stddef.h>
#include <string.h>

#include "kestrel/media/net/net_stream.h"

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define STREAM_BUFFER_CACHE_ASAN 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__)
#define STREAM_BUFFER_CACHE_ASAN 1
#endif

#if defined(STREAM_BUFFER_CACHE_ASAN)
#include <sanitizer/asan_interface.h>
#define POISON(p, n) __asan_poison_memory_region((p), (n))
#define UNPOISON(p, n) __asan_unpoison_memory_region((p), (n))
#else
#define POISON(p, n) ((void)(p), (void)(n))
#define UNPOISON(p, n) ((void)(p), (void)(n))
#endif

extern "C" {
void* __real_calloc(size_t count, size_t size);
void __real_free(void* memory);
}

namespace {

constexpr size_t kBufferSize = kStreamBufferSize;
// A stream holds two (its connection's and its own); a target opens one
// stream at a time.
constexpr int kSlots = 4;

struct Slot {
  void* memory = nullptr;
  bool held = false;
};
Slot g_slots[kSlots];

}  // namespace

extern "C" void* __wrap_calloc(size_t count, size_t size) {
  if (size == 0 || count != kBufferSize / size || count * size != kBufferSize)
    return __real_calloc(count, size);
  for (Slot& slot : g_slots) {
    if (slot.memory && !slot.held) {
      slot.held = true;
      UNPOISON(slot.memory, kBufferSize);
      memset(slot.memory, 0, kBufferSize);
      return slot.memory;
    }
  }
  void* memory = __real_calloc(count, size);
  for (Slot& slot : g_slots) {
    if (memory && !slot.memory) {
      slot.memory = memory;
      slot.held = true;
      break;
    }
  }
  return memory;
}

extern "C" void __wrap_free(void* memory) {
  for (Slot& slot : g_slots) {
    if (memory && slot.memory == memory) {
      // A second free of a kept buffer is the fault the allocator would
      // have caught.
      if (!slot.held)
        __builtin_trap();
      slot.held = false;
      POISON(memory, kBufferSize);
      return;
    }
  }
  __real_free(memory);
}
