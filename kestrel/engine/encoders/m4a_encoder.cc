/*
 * Feeds PCM to an engine that is given the output path. Open loads and configures the engine, the
 * first Encode starts it with that buffer's format, and later buffers are sized by the same stored
 * format.
 */
#include "kestrel/engine/encoders/m4a_encoder.h"

M4AEncoder::M4AEncoder() = default;

M4AEncoder::~M4AEncoder() {
  // The engine's code is in the DLL that module_ keeps loaded, so it has to be released first.
  engine_.reset();
}

bool M4AEncoder::Open(const wchar_t* path, int kbps) {
  // Declared before |engine|, so on a failed return the engine is released before its module is
  // freed.
  ScopedModule module;
  ComPtr<IAudioEncoderEngine> engine;
  if (!LoadEncoderEngine(CLSID_M4AEncoderEngine, &module, &engine))
    return false;
  IM4AEncoderSettings* settings = nullptr;
  if (FAILED(engine->QueryInterface(IID_IM4AEncoderSettings,
                                    reinterpret_cast<void**>(&settings))) ||
      !settings) {
    return false;
  }
  settings->SetBitrate(kbps);
  settings->SetOutputPath(path);
  settings->Release();
  engine_.swap(engine);
  module_.Reset(module.Release());
  return true;
}

int M4AEncoder::Encode(const void* data,
                       int frames,
                       int samples_per_sec,
                       int channels,
                       int bits_per_sample) {
  if (!engine_)
    return frames;
  if (!started_) {
    samples_per_sec_ = samples_per_sec;
    channels_ = channels;
    bits_per_sample_ = bits_per_sample;
    WAVEFORMATEX format = {};
    format.wFormatTag = WAVE_FORMAT_PCM;
    format.nChannels = static_cast<WORD>(channels);
    format.nSamplesPerSec = static_cast<DWORD>(samples_per_sec);
    format.nBlockAlign = static_cast<WORD>(channels * bits_per_sample / 8);
    format.nAvgBytesPerSec = format.nSamplesPerSec * format.nBlockAlign;
    format.wBitsPerSample = static_cast<WORD>(bits_per_sample);
    if (FAILED(engine_->Start(nullptr, &format)))
      return frames;  // Tried again with the next buffer.
    started_ = true;
  }
  // The length is in bytes: 100 frames of 16-bit stereo are 2 * (100 * 16 / 8) = 400.
  engine_->Encode(data, channels_ * (frames * bits_per_sample_ / 8));
  return frames;
}

bool M4AEncoder::Finish() {
  // Without an engine there is nothing to complete, which counts as success.
  return !engine_ || engine_->Finish() == 0;
}

int M4AEncoder::Control(int code, int value) {
  return engine_ ? engine_->Control(code, value) : 0;
}
