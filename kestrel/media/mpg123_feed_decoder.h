// Mpg123FeedDecoder: libmpg123 in feed mode, producing signed 16-bit PCM at
// the nine MPEG audio rates. The MP3 decoder filter drives it from Receive:
// one input frame can yield any number of PCM chunks.

#ifndef KESTREL_MEDIA_MPG123_FEED_DECODER_H_
#define KESTREL_MEDIA_MPG123_FEED_DECODER_H_

#include <stddef.h>
#include <stdint.h>

#include <atomic>
#include <functional>
#include <vector>

#include "platform/platform.h"

struct mpg123_handle_struct;

class Mpg123FeedDecoder {
 public:
  // Receives each decoded chunk.
  using Sink = std::function<void(const uint8_t* pcm, size_t bytes)>;

  Mpg123FeedDecoder();
  ~Mpg123FeedDecoder();
  Mpg123FeedDecoder(const Mpg123FeedDecoder&) = delete;
  Mpg123FeedDecoder& operator=(const Mpg123FeedDecoder&) = delete;

  // Opens a new handle; false when libmpg123 refuses. A handle whose output
  // formats cannot be set supports no rate.
  bool SetUp();
  void TearDown();
  bool IsSupportedRate(int32_t rate) const;
  const std::vector<int32_t>& supported_rates() const {
    return supported_rates_;
  }

  // Rebuilds the handle before the next Decode (after a flush, a new
  // segment or a mid-stream format change).
  void set_reset_pending() { reset_pending_ = true; }
  bool reset_pending() const { return reset_pending_; }

  // Feeds `length` bytes and hands every decoded chunk to `sink`.
  // S_OK: something was decoded; S_FALSE: nothing (more input needed, or
  // the data was dropped after a decoder error); E_FAIL: the decoder could
  // not be rebuilt or its format read.
  HRESULT Decode(const uint8_t* data, size_t length, const Sink& sink);

  long output_rate() const { return output_rate_; }
  int output_channels() const { return output_channels_; }

 private:
  bool Rebuild();
  bool QueryFormat();

  mpg123_handle_struct* handle_ = nullptr;
  std::vector<int32_t> supported_rates_;
  std::vector<uint8_t> work_;
  long output_rate_ = 0;
  int output_channels_ = 0;
  // Set by flushes and new segments on other threads.
  std::atomic<bool> reset_pending_{false};
};

#endif  // KESTREL_MEDIA_MPG123_FEED_DECODER_H_
