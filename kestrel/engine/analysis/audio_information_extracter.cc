/*
 * Pulls PCM from a decoder and pushes it through a chain of receivers until the stream ends, a
 * read fails or a receiver declines. Open() comes first and Seek() may then choose the start. Each
 * extraction builds its chain, has AttachReceiver() settle the block length and calls Run(), which
 * does all the reading before it returns. The decoder stays open between extractions and nothing
 * here rewinds it, so a repeated extraction needs its own Seek().
 */
#include "kestrel/engine/analysis/audio_information_extracter.h"

#include <limits.h>
#include <math.h>

#include <utility>

#include "kestrel/engine/analysis/audio_channel_splitter.h"
#include "kestrel/engine/analysis/audio_resampler.h"
#include "kestrel/engine/analysis/audio_sample.h"
#include "kestrel/engine/analysis/frequency_bands_generator.h"

namespace {

constexpr int64_t kUnitsPerSecond = 10000000;  // 100-ns units.
constexpr int kBlocksPerHint = 10;
constexpr int kDefaultBlockFrames = 1048576;

}  // namespace

AudioInformationExtracter::AudioInformationExtracter(
    AnalysisDecoderFactory decoder_factory)
    : decoder_factory_(std::move(decoder_factory)) {}

// static
HRESULT AudioInformationExtracter::Create(
    AnalysisDecoderFactory decoder_factory,
    IAudioInformationExtracter** out) {
  if (!out)
    return E_POINTER;
  AudioInformationExtracter* extracter =
      new AudioInformationExtracter(std::move(decoder_factory));
  // This reference is the caller's, who must Release() it.
  extracter->AddRef();
  *out = extracter;
  return S_OK;
}

AudioInformationExtracter::~AudioInformationExtracter() {
  decoder_.reset();
  receiver_.reset();
}

bool AudioInformationExtracter::Open(const wchar_t* path) {
  if (!decoder_factory_)
    return false;
  std::unique_ptr<AnalysisDecoder> decoder = decoder_factory_();
  // The new decoder replaces the current one after it has opened, so a failed Open() leaves the
  // earlier file in use.
  if (!decoder || !decoder->Open(path))
    return false;
  decoder_ = std::move(decoder);
  return true;
}

bool AudioInformationExtracter::Seek(double seconds) {
  if (!decoder_)
    return false;
  // Rounds toward zero to whole 100-ns units: 1.5 seconds becomes 15000000.
  decoder_->Seek(static_cast<int64_t>(trunc(seconds * kUnitsPerSecond)));
  return true;
}

void AudioInformationExtracter::GetFormat(int* bits_per_sample,
                                          int* channels,
                                          int* samples_per_sec,
                                          int64_t* total_frames,
                                          int* bit_rate) {
  AnalysisDecoder::Format format;
  // Without a format the outputs keep their old values, so callers should set them beforehand.
  // Each output pointer may be null.
  if (!decoder_ || !decoder_->GetFormat(&format))
    return;
  if (bits_per_sample)
    *bits_per_sample = format.bits_per_sample;
  if (channels)
    *channels = format.channels;
  if (samples_per_sec)
    *samples_per_sec = format.samples_per_sec;
  // Multiplying before dividing keeps parts of a second: 44100 Hz for 5000000 units gives 22050
  // frames.
  if (total_frames) {
    *total_frames =
        int64_t{format.samples_per_sec} * format.duration / kUnitsPerSecond;
  }
  if (bit_rate)
    *bit_rate = format.bit_rate;
}

bool AudioInformationExtracter::ExtractResampled(int bits_per_sample,
                                                 int channels,
                                                 int samples_per_sec,
                                                 bool down_mix,
                                                 IUnknown* receiver) {
  if (!receiver)
    return false;
  ComPtr<AudioResampler> resampler(new AudioResampler);
  resampler->Configure(bits_per_sample, channels, samples_per_sec);
  // The host hands its receiver interface typed as IUnknown.
  IAudioSampleReceiver* target = static_cast<IAudioSampleReceiver*>(receiver);
  // The target is prepared with the resampler's output rate, the one it will receive;
  // AttachReceiver() later gives the resampler the decoder's own rate.
  const int hint = target->Prepare(resampler->output_samples_per_sec());
  if (hint < 0)
    return false;
  resampler->SetTarget(target, hint);
  if (!AttachReceiver(resampler.get()))
    return false;
  Run();
  return true;
}

bool AudioInformationExtracter::ExtractSpectrum(const int* channel_map,
                                                int count,
                                                int fft_size,
                                                IUnknown** targets) {
  if (!channel_map || !targets || count <= 0)
    return false;
  // Checks every target before anything is built, so one null entry refuses the whole call and no
  // target gets partial data.
  for (int i = 0; i < count; ++i) {
    if (!targets[i])
      return false;
  }
  // One generator per mapped channel, each with its own target.
  ComPtr<AudioChannelSplitter> splitter(new AudioChannelSplitter);
  splitter->SetChannelMap(count, channel_map);
  for (int i = 0; i < count; ++i) {
    ComPtr<AudioSpectrumGenerator> generator(
        new AudioSpectrumGenerator(fft_size > 0 ? fft_size : 1));
    // The cast makes no interface query, so each pointer must already be an IAudioSpectrumReceiver
    // passed as IUnknown.
    generator->SetTarget(static_cast<IAudioSpectrumReceiver*>(targets[i]));
    // Cannot be refused, because the map has count entries and the loop adds count receivers. The
    // splitter's reference keeps the generator alive after this pass.
    splitter->AddReceiver(generator.get());
  }
  if (!AttachReceiver(splitter.get()))
    return false;
  Run();
  return true;
}

bool AudioInformationExtracter::ExtractChannel(const int* channel_map,
                                               int count,
                                               int unused,
                                               IUnknown** receivers) {
  // Takes exactly one channel, unlike ExtractSpectrum(), and hands its samples straight to the
  // receiver.
  if (!channel_map || !receivers || count != 1)
    return false;
  ComPtr<AudioChannelSplitter> splitter(new AudioChannelSplitter);
  splitter->SetChannelMap(1, channel_map);
  if (!splitter->AddReceiver(static_cast<IAudioSampleReceiver*>(receivers[0])))
    return false;
  if (!AttachReceiver(splitter.get()))
    return false;
  Run();
  return true;
}

bool AudioInformationExtracter::AttachReceiver(IAudioSampleReceiver* receiver) {
  if (!decoder_ || !receiver)
    return false;
  AnalysisDecoder::Format format;
  if (!decoder_->GetFormat(&format) || format.samples_per_sec <= 0)
    return false;
  // A negative hint is a refusal, while 0 means no preference and makes Run() use its default
  // length. The members change after all checks have passed, so a failed attach leaves them as
  // they were.
  const int hint = receiver->Prepare(format.samples_per_sec);
  if (hint < 0)
    return false;
  block_hint_ = hint;
  receiver_ = receiver;
  return true;
}

void AudioInformationExtracter::Run() {
  if (!receiver_ || !decoder_)
    return;
  AnalysisDecoder::Format format;
  if (!decoder_->GetFormat(&format) || format.bits_per_sample <= 0 ||
      format.channels <= 0 || format.samples_per_sec <= 0) {
    return;
  }
  // A hint of 1024 gives blocks of 10240 frames, so that one read covers several of the receiver's
  // blocks; a hint of 0 gives 1048576.
  const int64_t block_frames = block_hint_ > 0
                                   ? int64_t{block_hint_} * kBlocksPerHint
                                   : kDefaultBlockFrames;
  // For 10240 frames of 16-bit stereo this is 10240 * 16 / 8 * 2 = 40960 bytes. The 64-bit result
  // is checked against INT_MAX because Read() takes an int length.
  const int64_t block_bytes =
      block_frames * format.bits_per_sample / 8 * format.channels;
  if (block_bytes <= 0 || block_bytes > INT_MAX)
    return;

  ComPtr<AudioSample> sample(new AudioSample);
  sample->Init(format.bits_per_sample, format.channels, format.samples_per_sec,
               static_cast<int>(block_frames));
  // A block with another frame count may be smaller than block_bytes, and the reads below would
  // then run past its end.
  if (sample->GetFrames() != block_frames)
    return;
  const int frame_bits = format.bits_per_sample * format.channels;
  while (true) {
    sample->SetFrames(static_cast<int>(block_frames));
    const int read =
        decoder_->Read(sample->GetData(), static_cast<int>(block_bytes));
    // A failed read delivers nothing, and neither does the empty read at
    // the end of a file that filled its last block exactly.
    if (read <= 0)
      break;
    // Gives the receiver just the frames that arrived: 1000 bytes of 16-bit stereo make 8000 / 32
    // = 250. An incomplete frame at the end is dropped, and the 64-bit product keeps large reads
    // from overflowing.
    sample->SetFrames(static_cast<int>(int64_t{read} * 8 / frame_bits));
    // A short read marks the end of the stream, so its frames are delivered first and no further
    // read is made.
    if (!receiver_->Receive(sample.get()) || read < block_bytes)
      break;
  }
}
