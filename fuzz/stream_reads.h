// Drains a network stream the way the player core reads one: lengths both
// smaller and larger than a packet, until the end or an error.

#ifndef FUZZ_STREAM_READS_H_
#define FUZZ_STREAM_READS_H_

#include <stdint.h>

#include "kestrel/media/net/net_stream.h"

inline void ReadStreamToEnd(net_stream* stream) {
  char buffer[70000];
  const int32_t sizes[] = {100, 70000, 1, 5000};
  for (int i = 0;; ++i) {
    const int32_t length = sizes[i % 4];
    const int n = stream->read(stream, buffer, length);
    // More than was asked for has overrun the caller's buffer.
    if (n > length)
      __builtin_trap();
    if (n <= 0)
      break;
  }
}

#endif  // FUZZ_STREAM_READS_H_
