// The bytes of one answer, filled on the worker thread of its transfer.
// |expectedLength| is the announced length while |unbounded| is false, and
// the count of bytes received once it is true (no usable length).

#ifndef NETWORK_HTTP_RESPONSE_BODY_H_
#define NETWORK_HTTP_RESPONSE_BODY_H_

#include <stdint.h>

#include <string>
#include <vector>

#include "base/synchronization/lock.h"

struct HttpResponseBody {
  // For readers on other threads; the network client's own writes and the
  // parse all run on the transfer's worker thread and don't take it.
  base::Lock lock;
  std::vector<char> data;
  int32_t expectedLength = 0;
  bool unbounded = false;

  std::string ToString() const { return std::string(data.begin(), data.end()); }
};

#endif  // NETWORK_HTTP_RESPONSE_BODY_H_
