/*
 * Turns blocks of PCM into another sample type, channel layout and rate: samples are read as
 * floats, mixed through a matrix fixed at construction, then written in the target type. Mixed
 * frames pass through history_, which is emptied within the call when the rates match and
 * otherwise carries the tail of one block into the next. One converter therefore serves one
 * continuous stream, with blocks fed in order and Reset called where the stream breaks.
 */
#include "platform/audio/pcm_converter.h"

#include <math.h>

#include "platform/audio/pcm_sample_io.h"

namespace platform {
namespace audio {

namespace {

constexpr float kMinus3Db = 0.70710678f;

// Lists the speaker of each channel by walking the mask from its lowest bit, the order in which
// WAVE interleaves channels. Channels beyond the bits of the mask get 0, and surplus bits are
// ignored.
void Speakers(const PcmFormat& format, uint32_t* speakers) {
  uint32_t mask = format.EffectiveChannelMask();
  int channel = 0;
  for (uint32_t bit = 1; bit && channel < format.channels; bit <<= 1) {
    if (mask & bit)
      speakers[channel++] = bit;
  }
  while (channel < format.channels)
    speakers[channel++] = 0;
}

int Find(const uint32_t* speakers, int count, uint32_t bit) {
  for (int i = 0; i < count; ++i) {
    if (speakers[i] == bit)
      return i;
  }
  return -1;
}

}  // namespace

PcmConverter::PcmConverter(const PcmFormat& from, const PcmFormat& to)
    : from_(from), to_(to) {
  BuildMatrix();
}

void PcmConverter::BuildMatrix() {
  uint32_t in[kMaxChannels];
  uint32_t out[kMaxChannels];
  Speakers(from_, in);
  Speakers(to_, out);
  const int ni = from_.channels;
  const int no = to_.channels;

  if (no == 1) {
    // Everything but the effects channel, averaged.
    int used = 0;
    // Stereo gives 0.5 per channel, 5.1 gives 0.2 for each of the other five. An input with
    // nothing but an effects channel leaves the row at zero, so the output is silent.
    for (int i = 0; i < ni; ++i)
      used += in[i] != kSpeakerLowFrequency;
    for (int i = 0; i < ni; ++i) {
      if (in[i] != kSpeakerLowFrequency)
        matrix_[0][i] = 1.0f / (used ? used : 1);
    }
    return;
  }

  const int out_left = Find(out, no, kSpeakerFrontLeft);
  const int out_right = Find(out, no, kSpeakerFrontRight);
  for (int i = 0; i < ni; ++i) {
    // An unnamed channel has bit 0 and so matches the first unnamed output channel, if there is
    // one.
    int o = Find(out, no, in[i]);
    if (o >= 0) {
      matrix_[o][i] = 1.0f;
      continue;
    }
    // A speaker the output lacks goes to the front pair.
    switch (in[i]) {
      case kSpeakerFrontCenter:
        if (ni == 1) {
          // Mono spreads to both sides at full level.
          if (out_left >= 0)
            matrix_[out_left][i] = 1.0f;
          if (out_right >= 0)
            matrix_[out_right][i] = 1.0f;
          break;
        }
        [[fallthrough]];
      case kSpeakerBackCenter:
        if (out_left >= 0)
          matrix_[out_left][i] = kMinus3Db;
        if (out_right >= 0)
          matrix_[out_right][i] = kMinus3Db;
        break;
      case kSpeakerBackLeft:
      case kSpeakerSideLeft:
      case kSpeakerFrontLeftOfCenter:
        if (out_left >= 0)
          matrix_[out_left][i] = kMinus3Db;
        break;
      case kSpeakerBackRight:
      case kSpeakerSideRight:
      case kSpeakerFrontRightOfCenter:
        if (out_right >= 0)
          matrix_[out_right][i] = kMinus3Db;
        break;
      default:
        // The effects channel and unnamed channels are dropped.
        break;
    }
  }
  // Rows that sum above one would clip on loud material.
  for (int o = 0; o < no; ++o) {
    // No weight is negative, so a row's sum is its peak for full-scale input. For 5.1 to stereo
    // the left row is 1 + 0.7071 + 0.7071 = 2.4142 and becomes 0.4142, 0.2929, 0.2929.
    float sum = 0.0f;
    for (int i = 0; i < ni; ++i)
      sum += matrix_[o][i];
    if (sum > 1.0f) {
      for (int i = 0; i < ni; ++i)
        matrix_[o][i] /= sum;
    }
  }
}

void PcmConverter::Reset() {
  history_.clear();
  position_ = 0.0;
}

void PcmConverter::Convert(const uint8_t* in,
                           size_t frames,
                           std::vector<uint8_t>* out) {
  if (!frames)
    return;
  if (IsIdentity()) {
    out->insert(out->end(), in, in + frames * from_.BytesPerFrame());
    return;
  }
  const int ni = from_.channels;
  const int no = to_.channels;
  const int in_sample = from_.BytesPerSample();
  const int out_sample = to_.BytesPerSample();

  // Mix into floats, appended to the interpolation history.
  size_t base = history_.size();
  history_.resize(base + frames * no);
  float samples[kMaxChannels];
  for (size_t f = 0; f < frames; ++f) {
    for (int i = 0; i < ni; ++i)
      samples[i] = ReadSample(from_.sample_type, in + i * in_sample);
    in += ni * in_sample;
    float* mixed = &history_[base + f * no];
    for (int o = 0; o < no; ++o) {
      float v = 0.0f;
      for (int i = 0; i < ni; ++i)
        v += matrix_[o][i] * samples[i];
      mixed[o] = v;
    }
  }

  const size_t held = history_.size() / no;
  if (from_.rate == to_.rate) {
    size_t start = out->size();
    out->resize(start + held * no * out_sample);
    uint8_t* dst = out->data() + start;
    for (size_t s = 0; s < held * no; ++s, dst += out_sample)
      WriteSample(to_.sample_type, history_[s], dst);
    history_.clear();
    return;
  }

  // Input frames to advance per output frame: 0.5 for 22050 to 44100 Hz, 2 for 96000 to 48000 Hz.
  const double step = static_cast<double>(from_.rate) / to_.rate;
  // Output frames whose right neighbour has arrived.
  while (static_cast<size_t>(position_) + 1 < held) {
    size_t i = static_cast<size_t>(position_);
    float t = static_cast<float>(position_ - i);
    const float* a = &history_[i * no];
    const float* b = a + no;
    size_t start = out->size();
    out->resize(start + no * out_sample);
    for (int o = 0; o < no; ++o) {
      WriteSample(to_.sample_type, a[o] + (b[o] - a[o]) * t,
                  out->data() + start + o * out_sample);
    }
    position_ += step;
  }
  // Keep the last frame (and any frame the position has not passed yet).
  size_t drop = static_cast<size_t>(position_);
  // When the rate goes down the position can step past the end. With four frames held and a step
  // of 2 it stops at 4: three frames are dropped, and the position left at 1 points to the first
  // frame of the next block.
  if (drop > held - 1)
    drop = held - 1;
  history_.erase(history_.begin(), history_.begin() + drop * no);
  position_ -= static_cast<double>(drop);
}

}  // namespace audio
}  // namespace platform
