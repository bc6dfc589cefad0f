/*
 * Rebuilds each channel's samples by adding up coded differences, with a step size that adapts to
 * the codes. Create fixes the block layout, FramesInBlock tells how much of a possibly short block
 * can be decoded, and DecodeBlock writes exactly that many frames. The running state starts anew
 * from each block's header, so a corrupt block does not spoil the next.
 */
#include "platform/dshow/acm/ima_adpcm_decoder.h"

#include <string.h>

#include "platform/audio/le_bytes.h"
#include "platform/audio/pcm_format.h"

namespace platform {
namespace audio {

namespace {

constexpr int16_t kStepSizes[89] = {
    7,     8,     9,     10,    11,    12,    13,    14,    16,    17,
    19,    21,    23,    25,    28,    31,    34,    37,    41,    45,
    50,    55,    60,    66,    73,    80,    88,    97,    107,   118,
    130,   143,   157,   173,   190,   209,   230,   253,   279,   307,
    337,   371,   408,   449,   494,   544,   598,   658,   724,   796,
    876,   963,   1060,  1166,  1282,  1411,  1552,  1707,  1878,  2066,
    2272,  2499,  2749,  3024,  3327,  3660,  4026,  4428,  4871,  5358,
    5894,  6484,  7132,  7845,  8630,  9493,  10442, 11487, 12635, 13899,
    15289, 16818, 18500, 20350, 22385, 24623, 27086, 29794, 32767};

constexpr int kIndexChanges[16] = {-1, -1, -1, -1, 2, 4, 6, 8,
                                   -1, -1, -1, -1, 2, 4, 6, 8};

// A channel's codes must go through Next in order, as each one changes the predictor and the step
// used for the following one.
struct ChannelState {
  int predictor;
  int index;

  int16_t Next(int code) {
    // The low three bits add the step, its half and its quarter to an eighth of it; bit 3 is the
    // sign. At index 8 the step is 16, so code 5 adds 2 + 16 + 4 = 22 and moves the index to 12,
    // while code 13 subtracts 22.
    int step = kStepSizes[index];
    int diff = step >> 3;
    if (code & 4)
      diff += step;
    if (code & 2)
      diff += step >> 1;
    if (code & 1)
      diff += step >> 2;
    predictor += (code & 8) ? -diff : diff;
    if (predictor > 32767)
      predictor = 32767;
    else if (predictor < -32768)
      predictor = -32768;
    index += kIndexChanges[code];
    if (index < 0)
      index = 0;
    else if (index > 88)
      index = 88;
    return static_cast<int16_t>(predictor);
  }
};

}  // namespace

std::unique_ptr<ImaAdpcmDecoder> ImaAdpcmDecoder::Create(int channels,
                                                         int rate,
                                                         int block_align) {
  if (channels < 1 || channels > kMaxChannels || rate <= 0)
    return nullptr;
  int header = 4 * channels;
  if (block_align <= header || (block_align - header) % header != 0)
    return nullptr;
  // Two codes a byte plus the sample in the header: a mono block of 256 bytes gives 252 * 2 + 1 =
  // 505 frames.
  int spb = (block_align - header) * 2 / channels + 1;
  return std::unique_ptr<ImaAdpcmDecoder>(
      new ImaAdpcmDecoder(channels, rate, block_align, spb));
}

ImaAdpcmDecoder::ImaAdpcmDecoder(int channels,
                                 int rate,
                                 int block_align,
                                 int spb)
    : WaveDecoder(kWaveFormatImaAdpcm, channels, rate, block_align, spb) {}

size_t ImaAdpcmDecoder::FramesInBlock(size_t bytes) const {
  size_t header = 4 * static_cast<size_t>(channels());
  if (bytes > static_cast<size_t>(block_align()))
    bytes = block_align();
  if (bytes < header)
    return 0;
  // Whole groups of four bytes per channel only.
  size_t groups = (bytes - header) / header;
  return groups * 8 + 1;
}

bool ImaAdpcmDecoder::DecodeBlock(const uint8_t* block,
                                  size_t size,
                                  int16_t* out) const {
  const int ch = channels();
  const size_t frames = FramesInBlock(size);
  if (!frames)
    return true;
  ChannelState state[kMaxChannels];
  bool ok = true;
  for (int c = 0; c < ch; ++c) {
    const uint8_t* h = block + 4 * c;
    state[c].predictor = static_cast<int16_t>(ReadLe16(h));
    state[c].index = h[2];
    // A larger index would read past the end of kStepSizes. The whole block then becomes silence,
    // including first samples already written for earlier channels.
    if (state[c].index > 88) {
      ok = false;
      break;
    }
    out[c] = static_cast<int16_t>(state[c].predictor);
  }
  if (!ok) {
    memset(out, 0, frames * ch * sizeof(int16_t));
    return false;
  }
  const uint8_t* codes = block + 4 * ch;
  const size_t groups = (frames - 1) / 8;
  for (size_t g = 0; g < groups; ++g) {
    for (int c = 0; c < ch; ++c) {
      const uint8_t* bytes = codes + (g * ch + c) * 4;
      // A group fills eight frames of one channel, stepping over the others. In stereo, group 1 of
      // channel 1 is read from codes + 12 and written from out[19], which is in frame 9.
      int16_t* dst = out + (1 + g * 8) * ch + c;
      for (int i = 0; i < 4; ++i) {
        dst[(2 * i) * ch] = state[c].Next(bytes[i] & 0x0F);
        dst[(2 * i + 1) * ch] = state[c].Next(bytes[i] >> 4);
      }
    }
  }
  return true;
}

}  // namespace audio
}  // namespace platform
