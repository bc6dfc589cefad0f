/*
 * Predicts each sample from the two before it in the same channel and corrects the prediction by a
 * signed code times a step. Create checks that the frames promised per block fit its bytes,
 * FramesInBlock lowers that number for a short block, and DecodeBlock writes that many frames.
 * Coefficient choice, step and history are read from each block's header, so nothing carries over
 * between blocks.
 */
#include "platform/dshow/acm/ms_adpcm_decoder.h"

#include <stdint.h>
#include <string.h>

#include <algorithm>

#include "platform/audio/le_bytes.h"
#include "platform/audio/pcm_format.h"

namespace platform {
namespace audio {

namespace {

// Factors in 256ths, indexed by the raw code: small codes shrink the step to 230/256 of its size,
// and code 8, which means -8, triples it.
constexpr int kAdaptation[16] = {230, 230, 230, 230, 307, 409, 512, 614,
                                 768, 614, 512, 409, 307, 230, 230, 230};
// A valid stream never steps this far; capping keeps the next adaptation
// within an int on a stream of large codes.
constexpr int kMaxDelta = INT32_MAX / 768;

}  // namespace

std::unique_ptr<MsAdpcmDecoder> MsAdpcmDecoder::Create(
    int channels,
    int rate,
    int block_align,
    int samples_per_block,
    std::vector<Coefficients> coefficients) {
  if (channels < 1 || channels > kMaxChannels || rate <= 0 ||
      coefficients.empty() || samples_per_block < 2) {
    return nullptr;
  }
  int header = 7 * channels;
  if (block_align < header)
    return nullptr;
  // The codes after the two seed samples must fit in the block.
  int64_t nibbles = static_cast<int64_t>(samples_per_block - 2) * channels;
  // A mono block of 256 bytes has 249 left for codes, or 498 nibbles, so up to 500 samples per
  // block pass.
  if (nibbles > static_cast<int64_t>(block_align - header) * 2)
    return nullptr;
  return std::unique_ptr<MsAdpcmDecoder>(new MsAdpcmDecoder(
      channels, rate, block_align, samples_per_block, std::move(coefficients)));
}

MsAdpcmDecoder::MsAdpcmDecoder(int channels,
                               int rate,
                               int block_align,
                               int spb,
                               std::vector<Coefficients> coefficients)
    : WaveDecoder(kWaveFormatAdpcm, channels, rate, block_align, spb),
      coefficients_(std::move(coefficients)) {}

size_t MsAdpcmDecoder::FramesInBlock(size_t bytes) const {
  const size_t ch = channels();
  if (bytes > static_cast<size_t>(block_align()))
    bytes = block_align();
  if (bytes < 7 * ch)
    return 0;
  size_t coded = (bytes - 7 * ch) * 2 / ch;
  // Nibbles beyond the promised samples per block are left undecoded.
  return 2 + std::min(coded, static_cast<size_t>(samples_per_block() - 2));
}

bool MsAdpcmDecoder::DecodeBlock(const uint8_t* block,
                                 size_t size,
                                 int16_t* out) const {
  const int ch = channels();
  const size_t frames = FramesInBlock(size);
  if (!frames)
    return true;
  int first[kMaxChannels];
  int second[kMaxChannels];
  int delta[kMaxChannels];
  int sample1[kMaxChannels];
  int sample2[kMaxChannels];
  for (int c = 0; c < ch; ++c) {
    uint8_t predictor = block[c];
    // The index comes from the stream, so it is checked before it reaches the table. A bad one
    // silences all channels of the block, also those already seeded.
    if (predictor >= coefficients_.size()) {
      memset(out, 0, frames * ch * sizeof(int16_t));
      return false;
    }
    first[c] = coefficients_[predictor].first;
    second[c] = coefficients_[predictor].second;
    delta[c] = static_cast<int16_t>(ReadLe16(block + ch + 2 * c));
    sample1[c] = static_cast<int16_t>(ReadLe16(block + 3 * ch + 2 * c));
    sample2[c] = static_cast<int16_t>(ReadLe16(block + 5 * ch + 2 * c));
    // The older seed plays first.
    out[c] = static_cast<int16_t>(sample2[c]);
    out[ch + c] = static_cast<int16_t>(sample1[c]);
  }
  const uint8_t* codes = block + 7 * ch;
  const size_t total = (frames - 2) * ch;
  for (size_t n = 0; n < total; ++n) {
    const int c = static_cast<int>(n % ch);
    const uint8_t byte = codes[n / 2];
    const int code = (n & 1) ? (byte & 0x0F) : (byte >> 4);
    const int signed_code = code >= 8 ? code - 16 : code;
    // Two products of -32768 add up to 2^31: the prediction needs 64 bits.
    const int64_t predicted = (static_cast<int64_t>(sample1[c]) * first[c] +
                               static_cast<int64_t>(sample2[c]) * second[c]) >>
                              8;
    // The coefficients are in 256ths. With 512 and -256, samples 100 and 80 predict (51200 -
    // 20480) >> 8 = 120; code 14 means -2, so a step of 16 turns that into 88.
    const int value = static_cast<int>(std::clamp<int64_t>(
        predicted + static_cast<int64_t>(signed_code) * delta[c], -32768,
        32767));
    sample2[c] = sample1[c];
    sample1[c] = value;
    // The step adapts after the sample has used it. The floor of 16 keeps it from shrinking to
    // nothing: 230 * 16 >> 8 is 14 and goes back to 16.
    delta[c] = std::clamp((kAdaptation[code] * delta[c]) >> 8, 16, kMaxDelta);
    out[2 * ch + n] = static_cast<int16_t>(value);
  }
  return true;
}

}  // namespace audio
}  // namespace platform
