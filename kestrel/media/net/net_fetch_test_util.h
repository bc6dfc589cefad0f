// Reading a whole network stream in the stream tests.

#ifndef KESTREL_MEDIA_NET_NET_FETCH_TEST_UTIL_H_
#define KESTREL_MEDIA_NET_NET_FETCH_TEST_UTIL_H_

#include <stdint.h>

#include <string>

#include "kestrel/media/net/net_stream.h"

namespace net_test {

// What one engine stream gave, started, read to its end and closed.
struct Fetched {
  int32_t started = 0;
  int32_t status = -1;
  int64_t file_size = -1;
  int32_t resumed = 0;
  int64_t resume_position = 0;
  std::string redirect;
  std::string body;
  // What the stream logged.
  std::string log;
};

// One stream of |protocol| over |address|; |options| default to new ones.
Fetched Fetch(int protocol,
              const std::string& address,
              stream_options* options = nullptr,
              const char* local_file = nullptr);

std::string RandomBytes(size_t size, unsigned seed);
bool Contains(const std::string& text, const std::string& part);

}  // namespace net_test

#endif  // KESTREL_MEDIA_NET_NET_FETCH_TEST_UTIL_H_
