/*
 * Filters the float samples of a chunk in place through ten band filters. Host threads store gains
 * through SetBand; Process copies them once per chunk and uses coefficients that are designed once
 * per process for four table rates. Each sample passes the bank twice, and the unfiltered signal
 * is added to the result. The filter histories carry over from chunk to chunk until the sample
 * rate changes or Reset is called.
 */
#include "kestrel/engine/asp/iir_eq.h"

#include <math.h>
#include <string.h>

#include <algorithm>

#include "kestrel/engine/asp/audio_chunk_interface.h"

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr float kInactiveGain = 1e-7f;
constexpr float kDefaultPreampValue = 8.0f;

struct Table {
  int rate;
  double centres[IIREq::kBands];
};

// The selectable tables; the last is the fallback for any other rate.
constexpr Table kTables[] = {
    {11025, {31, 62, 125, 250, 500, 1000, 2000, 3000, 4000, 5500}},
    {22050, {31, 62, 125, 250, 500, 1000, 2000, 4000, 8000, 11000}},
    {48000, {31, 62, 125, 250, 500, 1000, 2000, 4000, 8000, 16000}},
    {44100, {31, 62, 125, 250, 500, 1000, 2000, 4000, 8000, 16000}},
};
constexpr int kTableCount = sizeof(kTables) / sizeof(kTables[0]);

// One-octave band-pass design for centre `f0` at table rate `fs`.
IIREq::BandCoefficients DesignBand(double f0, double fs) {
  constexpr double kWidthOctaves = 1.0;
  // The squared gain is 1 at the centre and 0.5 at f1, half an octave below: 707.1 Hz for a 1000
  // Hz band.
  constexpr double g1sq = 0.5;
  constexpr double g0sq = 1.0;
  const double f1 = f0 / pow(2.0, kWidthOctaves / 2.0);
  const double t0 = 2.0 * kPi * f0 / fs;
  const double t1 = 2.0 * kPi * f1 / fs;
  const double c0 = cos(t0);
  const double c1 = cos(t1);
  const double s1 = sin(t1);
  const double a =
      g1sq * c0 * c0 - 2.0 * g1sq * c1 * c0 + g1sq - g0sq * s1 * s1;
  const double b = 2.0 * g1sq * c1 * c1 + g1sq * c0 * c0 -
                   2.0 * g1sq * c1 * c0 - g1sq + g0sq * s1 * s1;
  const double c = 0.25 * g1sq * c0 * c0 - 0.5 * g1sq * c1 * c0 + 0.25 * g1sq -
                   0.25 * g0sq * s1 * s1;
  const double k = c - b * b / (4.0 * a);
  const double h = -b / (2.0 * a);
  IIREq::BandCoefficients out = {0.0f, 0.0f, 0.0f, 0.0f};
  // Without a real root the band keeps all-zero coefficients and contributes nothing.
  if (-k / a < 0.0)
    return out;
  const double root = sqrt(-k / a);
  // c equals a / 4, so the roots multiply to 0.25 and the smaller positive one is below 0.5. This
  // keeps beta below 1 and the filter stable. For 1000 Hz at 44100 Hz, x0 is 0.45208, beta 0.90416
  // and alpha 0.04792.
  const double x0 = std::min(h - root, h + root);
  out.beta = static_cast<float>(2.0 * x0);
  out.alpha = static_cast<float>(0.5 - x0);
  out.gamma = static_cast<float>(2.0 * (0.5 + x0) * c0);
  return out;
}

struct AllTables {
  IIREq::BandCoefficients bands[kTableCount][IIREq::kBands];
};

const AllTables& GetTables() {
  // Built once per process, on first use (thread-safe static init).
  static const AllTables tables = [] {
    AllTables t;
    for (int n = 0; n < kTableCount; ++n) {
      for (int b = 0; b < IIREq::kBands; ++b)
        t.bands[n][b] = DesignBand(kTables[n].centres[b], kTables[n].rate);
    }
    return t;
  }();
  return tables;
}

}  // namespace

IIREq::IIREq()
    : preamp_(PreampFactorFor(kDefaultPreampValue)),
      coefficients_(CoefficientsFor(44100)) {
  for (int b = 0; b < kBands; ++b)
    gains_[b].store(BandGainFor(0.0f), std::memory_order_relaxed);
  // The histories have no initialisers, so this gives them their first defined values.
  Reset();
}

IIREq::~IIREq() = default;

// static
float IIREq::BandGainFor(float value) {
  // Cuts give negative gains that approach -0.2522; 12 gives 0.4079. Zero gives about 4.2e-11
  // rather than exactly 0, which is why activity is tested against kInactiveGain.
  return static_cast<float>(0.2522020785706145518 *
                                exp(0.08017836180235399 * value) -
                            0.2522020785283656);
}

// static
float IIREq::PreampFactorFor(float value) {
  // The exponent factor is ln(2) / 10, so the result doubles every 10 units: 8 gives 2^0.8, about
  // 1.7411.
  return static_cast<float>(0.9999994649721758444 *
                                exp(0.06931473865667184 * value) +
                            3.7119444716771826e-7);
}

// static
const IIREq::BandCoefficients* IIREq::CoefficientsFor(int stream_rate) {
  const AllTables& tables = GetTables();
  // The loop leaves out the last entry, so 44100 itself is also served by the fallback.
  for (int n = 0; n < kTableCount - 1; ++n) {
    if (kTables[n].rate == stream_rate)
      return tables.bands[n];
  }
  return tables.bands[kTableCount - 1];
}

bool IIREq::SetBand(int band, float value) {
  if (band >= kBands)
    return false;
  if (band < 0)
    preamp_.store(PreampFactorFor(value), std::memory_order_relaxed);
  else
    gains_[band].store(BandGainFor(value), std::memory_order_relaxed);
  // Every band is scanned again, so returning the last raised band to 0 switches the equaliser
  // off. The preamp does not count.
  bool any = false;
  for (int b = 0; b < kBands; ++b) {
    if (fabsf(gains_[b].load(std::memory_order_relaxed)) > kInactiveGain)
      any = true;
  }
  active_.store(any, std::memory_order_relaxed);
  return true;
}

float IIREq::band_gain(int band) const {
  if (band < 0 || band >= kBands)
    return 0.0f;
  return gains_[band].load(std::memory_order_relaxed);
}

int IIREq::Process(void* data,
                   int* length,
                   int samples_per_sec,
                   int channels,
                   int bits_per_sample,
                   bool is_float,
                   IAudioChunk* chunk) {
  if (!PrepareChunk(data, length, samples_per_sec, channels, bits_per_sample,
                    is_float, chunk)) {
    return kNothingDone;
  }
  // The histories have room for kMaxChannels channels; a wider chunk would index past them.
  const int chunk_channels = chunk->GetChannels();
  if (chunk_channels > kMaxChannels || !active() || chunk->IsEmpty())
    return kNothingDone;

  if (chunk->GetSampleRate() != sample_rate_) {
    sample_rate_ = chunk->GetSampleRate();
    coefficients_ = CoefficientsFor(sample_rate_);
    Reset();
  }

  double gains[kBands];
  for (int b = 0; b < kBands; ++b)
    gains[b] = gains_[b].load(std::memory_order_relaxed);
  // The bands see the input at twice the preamp, while the direct path below takes a quarter of
  // that: 3.48 and 0.87 at the default 1.7411.
  const double input_scale = 4.0 * (preamp() * 0.5);
  const BandCoefficients* co = coefficients_;

  float* samples = chunk->GetData();
  const int frames = chunk->GetFrames();
  int i = i_, j = j_, k = k_;
  for (int f = 0; f < frames; ++f) {
    float* frame = samples + static_cast<size_t>(f) * chunk_channels;
    for (int c = 0; c < chunk_channels; ++c) {
      const double p = frame[c] * input_scale;
      double out = 0.0;
      for (int b = 0; b < kBands; ++b) {
        History& h = first_[b][c];
        h.x[i] = p;
        h.y[i] = co[b].alpha * (h.x[i] - h.x[k]) + co[b].gamma * h.y[j] -
                 co[b].beta * h.y[k];
        out += h.y[i] * gains[b];
      }
      // The second pass starts from the first pass's sum. Since out grows inside the loop, each
      // band also sees what the lower bands just added, so the band order affects the result.
      for (int b = 0; b < kBands; ++b) {
        History& h = second_[b][c];
        h.x[i] = out;
        h.y[i] = co[b].alpha * (h.x[i] - h.x[k]) + co[b].gamma * h.y[j] -
                 co[b].beta * h.y[k];
        out += h.y[i] * gains[b];
      }
      out += p * 0.25;
      frame[c] = static_cast<float>(std::clamp(out, -1.0, 1.0));
    }
    // Advances only after all channels of a frame, which share the positions. From (2, 1, 0) they
    // become (0, 2, 1), so the next sample overwrites the oldest slot.
    i = (i + 1) % 3;
    j = (j + 1) % 3;
    k = (k + 1) % 3;
  }
  i_ = i;
  j_ = j;
  k_ = k;
  return kNothingDone;
}

// The ring positions can stay as they are, because every slot is zero afterwards.
void IIREq::Reset() {
  memset(first_, 0, sizeof(first_));
  memset(second_, 0, sizeof(second_));
}

int IIREq::GetId() const {
  return kEqualizerId;
}
