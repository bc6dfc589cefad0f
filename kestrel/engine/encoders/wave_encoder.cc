/*
 * Puts PCM behind a RIFF header through the stream that Open prepares. The first Encode call
 * writes the header with zero sizes, each accepted buffer lands at the offset held in data_bytes_,
 * and Finish writes the header again with the sizes known. The first buffer fixes the format
 * fields; later formats only affect the byte count.
 */
#include "kestrel/engine/encoders/wave_encoder.h"

#include <string.h>

#include <limits>

namespace {

// The RIFF size field counts the data plus 36 header bytes in 32 bits; PCM
// beyond that could not be described, so it is not written.
constexpr uint64_t kMaxDataBytes = std::numeric_limits<uint32_t>::max() - 36;

void PutTag(uint8_t* p, const char* tag) {
  memcpy(p, tag, 4);
}

void Put16(uint8_t* p, uint32_t v) {
  p[0] = static_cast<uint8_t>(v);
  p[1] = static_cast<uint8_t>(v >> 8);
}

void Put32(uint8_t* p, uint32_t v) {
  Put16(p, v);
  Put16(p + 2, v >> 16);
}

}  // namespace

WaveEncoder::WaveEncoder() = default;

WaveEncoder::~WaveEncoder() = default;

bool WaveEncoder::Open(const wchar_t* path, int kbps) {
  return OpenFile(path);
}

void WaveEncoder::FillHeader(int samples_per_sec,
                             int channels,
                             int bits_per_sample) {
  const uint32_t rate = static_cast<uint32_t>(samples_per_sec);
  const uint32_t chans = static_cast<uint32_t>(channels);
  const uint32_t bits = static_cast<uint32_t>(bits_per_sample);
  PutTag(header_, "RIFF");
  Put32(header_ + 4, 0);
  PutTag(header_ + 8, "WAVE");
  PutTag(header_ + 12, "fmt ");
  Put32(header_ + 16, 16);
  Put16(header_ + 20, 1);
  Put16(header_ + 22, chans);
  Put32(header_ + 24, rate);
  // Bytes per second: 2 channels of 16 bits at 44100 Hz give 2 * 16 * 44100 / 8 = 176400.
  Put32(header_ + 28, chans * bits * rate / 8);
  Put16(header_ + 32, (bits / 8) * chans);
  Put16(header_ + 34, bits);
  PutTag(header_ + 36, "data");
  Put32(header_ + 40, 0);
}

bool WaveEncoder::WriteHeader() {
  // An error left by an earlier write would turn the seek and write into no-ops, so it is cleared
  // first.
  file().clear();
  file().seekp(0, std::ios::beg);
  file().write(reinterpret_cast<const char*>(header_), kHeaderSize);
  return file().good();
}

int WaveEncoder::Encode(const void* data,
                        int frames,
                        int samples_per_sec,
                        int channels,
                        int bits_per_sample) {
  if (!header_written_) {
    FillHeader(samples_per_sec, channels, bits_per_sample);
    if (!WriteHeader())
      return frames;  // Tried again with the next buffer.
    header_written_ = true;
  }
  const int64_t bytes =
      static_cast<int64_t>(frames) * channels * (bits_per_sample / 8);
  // The sum is taken in 64 bits, so it cannot wrap before the comparison. A buffer that does not
  // fit is dropped whole.
  if (!data || bytes <= 0 ||
      data_bytes_ + static_cast<uint64_t>(bytes) > kMaxDataBytes) {
    return frames;
  }
  file().clear();
  // Seeking by the count of good bytes lets the next buffer overwrite one whose write failed.
  file().seekp(kHeaderSize + static_cast<std::streamoff>(data_bytes_),
               std::ios::beg);
  file().write(static_cast<const char*>(data),
               static_cast<std::streamsize>(bytes));
  if (file().good())
    data_bytes_ += static_cast<uint32_t>(bytes);
  return frames;
}

bool WaveEncoder::Finish() {
  if (!header_written_)
    return file().good();
  // The RIFF size leaves out its own first 8 bytes: 1000 data bytes give 1036 here and 1000 below.
  Put32(header_ + 4, data_bytes_ + 36);
  Put32(header_ + 40, data_bytes_);
  const bool ok = WriteHeader();
  file().flush();
  return ok && file().good();
}
