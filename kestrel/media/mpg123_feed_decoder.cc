/*
 * Feeds compressed samples to an mpg123 handle and passes the decoded 16-bit PCM to a sink.
 * SetUp() has to succeed before Decode() can produce anything. Decode() feeds one sample, then
 * reads until the library wants more; errors and format changes lead to a rebuilt handle, either
 * at once or at the next call through reset_pending_.
 */
#include "kestrel/media/mpg123_feed_decoder.h"

#include <mpg123.h>

#include <mutex>

namespace {

// What mpg123_outblock answers while the output format is not known yet.
constexpr size_t kSafeBufferSize = 0x12000;
// The 65th header read without output or a new format ends the call.
constexpr int kMaxProbes = 64;

const int32_t kRates[] = {8000,  11025, 12000, 16000, 22050,
                          24000, 32000, 44100, 48000};

void InitializeLibraryOnce() {
  static std::once_flag once;
  // The library is initialized once per process, even when several decoders are set up on
  // different threads.
  std::call_once(once, [] { mpg123_init(); });
}

}  // namespace

Mpg123FeedDecoder::Mpg123FeedDecoder() = default;

Mpg123FeedDecoder::~Mpg123FeedDecoder() {
  TearDown();
}

bool Mpg123FeedDecoder::SetUp() {
  InitializeLibraryOnce();
  int error = MPG123_OK;
  mpg123_handle* handle = mpg123_new(nullptr, &error);
  if (!handle)
    return false;
  if (mpg123_open_feed(handle) != MPG123_OK) {
    mpg123_delete(handle);
    return false;
  }
  // Quiet: a damaged stream would fill the program's standard error with
  // the library's resync notes, thousands per second.
  mpg123_param(handle, MPG123_ADD_FLAGS,
               MPG123_GAPLESS | MPG123_FUZZY | MPG123_QUIET, 0);
  // Clears the accepted formats first, so that the loop below leaves only signed 16-bit output at
  // the listed rates.
  if (mpg123_format_none(handle) != MPG123_OK) {
    mpg123_delete(handle);
    return false;
  }
  // Stored only after the steps that can fail, which delete the local handle themselves.
  handle_ = handle;
  for (int32_t rate : kRates) {
    if (mpg123_format(handle, rate, MPG123_MONO | MPG123_STEREO,
                      MPG123_ENC_SIGNED_16) != MPG123_OK) {
      // SetUp() still succeeds, but with an empty list IsSupportedRate() answers false for any
      // rate.
      supported_rates_.clear();
      break;
    }
    supported_rates_.push_back(rate);
  }
  return true;
}

void Mpg123FeedDecoder::TearDown() {
  if (handle_) {
    mpg123_close(handle_);
    mpg123_delete(handle_);
    handle_ = nullptr;
  }
  supported_rates_.clear();
}

bool Mpg123FeedDecoder::Rebuild() {
  TearDown();
  return SetUp();
}

bool Mpg123FeedDecoder::IsSupportedRate(int32_t rate) const {
  for (int32_t supported : supported_rates_) {
    if (supported == rate)
      return true;
  }
  return false;
}

bool Mpg123FeedDecoder::QueryFormat() {
  int encoding = 0;
  return mpg123_getformat(handle_, &output_rate_, &output_channels_,
                          &encoding) == MPG123_OK;
}

HRESULT Mpg123FeedDecoder::Decode(const uint8_t* data,
                                  size_t length,
                                  const Sink& sink) {
  // A rebuild left over from a format change happens before new data is fed, since it discards
  // whatever the old handle still holds.
  if (reset_pending_) {
    if (!Rebuild())
      return E_FAIL;
    reset_pending_ = false;
  }
  // A zero length skips the feed and just drains what the handle has buffered.
  if (length > 0) {
    if (!handle_ || !data || mpg123_feed(handle_, data, length) != MPG123_OK) {
      return S_FALSE;
    }
  }
  if (!handle_)
    return S_FALSE;

  bool decoded_any = false;
  // Header parsing without output must move on; a handle that keeps
  // answering without progress would otherwise spin here.
  int probes = 0;
  for (;;) {
    int result = MPG123_OK;
    size_t done = 0;
    size_t block = mpg123_outblock(handle_);
    if (block == kSafeBufferSize) {
      // The output format is not known yet: let the handle parse headers.
      result = mpg123_read(handle_, nullptr, 0, &done);
      done = 0;
      if (result == MPG123_NEW_FORMAT)
        return QueryFormat() ? S_FALSE : E_FAIL;
      if (decoded_any)
        return S_OK;
      if (result == MPG123_OK && ++probes > kMaxProbes)
        return S_FALSE;
    } else {
      // The buffer only grows. It is overwritten by the next read, so the sink has to use or copy
      // the data before it returns.
      if (work_.size() < block)
        work_.resize(block);
      result = mpg123_read(handle_, work_.data(), block, &done);
    }
    switch (result) {
      case MPG123_OK:
        if (done > 0) {
          decoded_any = true;
          sink(work_.data(), done);
        }
        break;
      case MPG123_NEED_MORE:
        // The last read may deliver PCM together with the request for more input, so it is passed
        // on before returning.
        if (done > 0) {
          decoded_any = true;
          sink(work_.data(), done);
        }
        return decoded_any ? S_OK : S_FALSE;
      case MPG123_ERR:
      case MPG123_DONE:
        // A decoder error drops the sample; the stream goes on.
        return Rebuild() ? S_FALSE : E_FAIL;
      case MPG123_NEW_FORMAT:
        if (!QueryFormat())
          return E_FAIL;
        // Unlike the header probe above, a change met while decoding schedules a fresh handle for
        // the next call.
        reset_pending_ = true;
        return S_FALSE;
      default:
        break;
    }
  }
}
