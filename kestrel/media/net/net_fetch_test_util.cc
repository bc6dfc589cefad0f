/*
 * Runs a network stream from parsing its address to closing it and keeps what it gave, so that
 * tests can check it afterwards. Two small helpers make repeatable test bytes and search text.
 */
#include "kestrel/media/net/net_fetch_test_util.h"

#include <random>

#include "gtest/gtest.h"
#include "kestrel/media/net/net_text.h"
#include "kestrel/media/net/net_url.h"

namespace net_test {

Fetched Fetch(int protocol,
              const std::string& address,
              stream_options* options,
              const char* local_file) {
  Fetched result;
  parsed_url* url = parse_url(address.c_str());
  // Options passed in stay the caller's to free, though Fetch sets their protocol; own is null
  // then.
  stream_options* own = options ? nullptr : new_stream_options();
  stream_options* used = options ? options : own;
  used->protocol = protocol;
  net_stream* stream = new_net_stream(url, used);
  if (local_file)
    stream->local_file = net_strdup(local_file);
  // gtest allows one stderr capture at a time, so the caller must not have one open.
  testing::internal::CaptureStderr();
  result.started = stream->start(stream);
  if (result.started > 0) {
    result.file_size = stream->control->file_size;
    char buffer[8192];
    while (true) {
      const int n = stream->read(stream, buffer, sizeof(buffer));
      if (n <= 0)
        break;
      result.body.append(buffer, n);
    }
  }
  result.log = testing::internal::GetCapturedStderr();
  // Copied before the close, since these are reached through the stream.
  result.status = stream->control->status;
  result.resumed = stream->resume->resumed;
  result.resume_position = stream->resume->position;
  if (stream->control->redirect_location)
    result.redirect = stream->control->redirect_location;
  stream->close(stream);
  free_url(url);
  free_stream_options(own);
  return result;
}

std::string RandomBytes(size_t size, unsigned seed) {
  std::mt19937 random(seed);
  std::string bytes(size, '\0');
  // The standard fixes mt19937's output, so a seed gives the same bytes on each platform.
  for (char& c : bytes)
    c = static_cast<char>(random() & 0xFF);
  return bytes;
}

bool Contains(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

}  // namespace net_test
