/*
 * Feeds PCM to an engine whose output comes back through a FileIO into the base class's stream.
 * Open prepares the stream before the engine, and the first Encode joins the two and fixes the
 * format for the recording.
 */
#include "kestrel/engine/encoders/mp3_encoder.h"

#include "kestrel/engine/encoders/file_io.h"

MP3Encoder::MP3Encoder() = default;

MP3Encoder::~MP3Encoder() {
  // The FileIO points at the base class's stream, which is destroyed only after this body and the
  // members.
  file_io_.reset();
  engine_.reset();
}

bool MP3Encoder::Open(const wchar_t* path, int kbps) {
  if (!OpenFile(path))
    return false;
  file_io_ = new FileIO(&file());
  // The local order releases |engine| before its module when a later step fails.
  ScopedModule module;
  ComPtr<IAudioEncoderEngine> engine;
  if (!LoadEncoderEngine(CLSID_MP3EncoderEngine, &module, &engine))
    return false;
  IMP3EncoderSettings* settings = nullptr;
  if (FAILED(engine->QueryInterface(IID_IMP3EncoderSettings,
                                    reinterpret_cast<void**>(&settings))) ||
      !settings) {
    return false;
  }
  const HRESULT hr = settings->SetBitrate(kbps);
  settings->Release();
  if (FAILED(hr))
    return false;
  engine_.swap(engine);
  module_.Reset(module.Release());
  return true;
}

int MP3Encoder::Encode(const void* data,
                       int frames,
                       int samples_per_sec,
                       int channels,
                       int bits_per_sample) {
  if (!started_) {
    format_.wFormatTag = WAVE_FORMAT_PCM;
    format_.nChannels = static_cast<WORD>(channels);
    format_.nSamplesPerSec = static_cast<DWORD>(samples_per_sec);
    format_.nBlockAlign = static_cast<WORD>(channels * bits_per_sample / 8);
    format_.nAvgBytesPerSec = format_.nSamplesPerSec * format_.nBlockAlign;
    format_.wBitsPerSample = static_cast<WORD>(bits_per_sample);
    format_.cbSize = 0;
    // started_ stays false here, so the format is filled in again with the next buffer.
    if (!engine_)
      return frames;
    engine_->Start(file_io_.get(), &format_);
    started_ = true;
  }
  // nBlockAlign is the size of one frame: 16-bit stereo has 2 * 16 / 8 = 4 bytes, so 100 frames
  // make 400.
  if (engine_)
    engine_->Encode(data, frames * format_.nBlockAlign);
  return frames;
}

bool MP3Encoder::Finish() {
  return true;
}

int MP3Encoder::Control(int code, int value) {
  return engine_ ? engine_->Control(code, value) : 0;
}
