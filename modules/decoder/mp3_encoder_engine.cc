/*
 * Feeds interleaved PCM to LAME as floats and passes the MP3 bytes it returns to the recorder's
 * callback. The order is SetBitrate if wanted, Start, Encode as often as needed, then Finish.
 * lame_ doubles as the mark that Start has succeeded and finished_ closes the engine to further
 * Encode calls, so one engine makes one recording.
 */
#include "modules/decoder/mp3_encoder_engine.h"

namespace codec_module {

namespace {

// The bit rates of MPEG-1 and MPEG-2 layer III LAME makes.
constexpr int kMp3MinKbps = 8;
constexpr int kMp3MaxKbps = 320;

}  // namespace

// static
HRESULT Mp3EncoderEngine::Create(const void*,
                                 IUnknown* outer,
                                 REFIID iid,
                                 void** out) {
  if (outer)
    return CLASS_E_NOAGGREGATION;
  Mp3EncoderEngine* engine = new Mp3EncoderEngine;
  engine->AddRef();
  const HRESULT hr = engine->QueryInterface(iid, out);
  engine->Release();
  return hr;
}

Mp3EncoderEngine::~Mp3EncoderEngine() {
  // Comes first because it still needs lame_ and callback_; on an engine that was never started it
  // does nothing.
  Finish();
  if (lame_)
    lame_close(lame_);
  if (callback_)
    callback_->Release();
}

STDMETHODIMP Mp3EncoderEngine::QueryInterface(REFIID iid, void** out) {
  return QueryFaces(iid, IID_IMP3EncoderSettings,
                    static_cast<IMP3EncoderSettings*>(this), out);
}

STDMETHODIMP Mp3EncoderEngine::SetBitrate(int kbps) {
  // A non-null lame_ means the rate has already gone into the encoder.
  if (kbps < kMp3MinKbps || kbps > kMp3MaxKbps || lame_)
    return E_INVALIDARG;
  kbps_ = kbps;
  return S_OK;
}

STDMETHODIMP Mp3EncoderEngine::Start(IEncoderCallback* callback,
                                     const WAVEFORMATEX* format) {
  if (!callback)
    return E_POINTER;
  // LAME encodes mono and stereo.
  if (lame_ || !IsEncodablePcm(format) || format->nChannels > 2)
    return E_INVALIDARG;
  lame_global_flags* lame = lame_init();
  if (!lame)
    return E_OUTOFMEMORY;
  lame_set_in_samplerate(lame, static_cast<int>(format->nSamplesPerSec));
  lame_set_num_channels(lame, format->nChannels);
  lame_set_mode(lame, format->nChannels == 1 ? MONO : JOINT_STEREO);
  lame_set_brate(lame, kbps_);
  lame_set_bWriteVbrTag(lame, 1);
  if (lame_init_params(lame) < 0) {
    lame_close(lame);
    return E_INVALIDARG;
  }
  // Members are set only once LAME accepts the settings, so a refused Start can be tried again.
  lame_ = lame;
  format_ = *format;
  callback_ = callback;
  callback_->AddRef();
  return S_OK;
}

bool Mp3EncoderEngine::Write(const unsigned char* data, int bytes) {
  // LAME may hold samples back and return no bytes; that counts as success.
  return bytes <= 0 || callback_->Write(data, bytes) == 0;
}

STDMETHODIMP Mp3EncoderEngine::Encode(const void* data, int bytes) {
  if (!lame_ || finished_)
    return E_UNEXPECTED;
  samples_.clear();
  AppendPcmAsFloat(format_, data, bytes, &samples_);
  const int frames = static_cast<int>(samples_.size()) / format_.nChannels;
  if (frames == 0)
    return S_OK;
  // LAME's own bound for what a call may write.
  mp3_.resize(frames * 5 / 4 + 7200);
  // For 4800 frames the buffer is 4800 * 5 / 4 + 7200 = 13200 bytes.
  const int written = lame_encode_buffer_interleaved_ieee_float(
      lame_, samples_.data(), frames, mp3_.data(),
      static_cast<int>(mp3_.size()));
  if (written < 0)
    return E_FAIL;
  return Write(mp3_.data(), written) ? S_OK : E_FAIL;
}

STDMETHODIMP Mp3EncoderEngine::Finish() {
  if (!lame_ || finished_)
    return lame_ ? S_OK : E_UNEXPECTED;
  // Set before the flush, so the destructor's call does not flush or write a second time, even
  // after a failure.
  finished_ = true;
  mp3_.resize(7200);
  const int written =
      lame_encode_flush(lame_, mp3_.data(), static_cast<int>(mp3_.size()));
  if (written < 0 || !Write(mp3_.data(), written))
    return E_FAIL;
  // The tag replaces the first frame LAME left empty for it.
  const size_t tag = lame_get_lametag_frame(lame_, mp3_.data(), mp3_.size());
  // Zero means there is no tag; a size above the buffer's means LAME copied nothing.
  if (tag == 0 || tag > mp3_.size())
    return S_OK;
  int64_t position = 0;
  if (callback_->Seek(0, 0, 0, &position) != 0 ||
      !Write(mp3_.data(), static_cast<int>(tag))) {
    return E_FAIL;
  }
  callback_->Seek(0, 0, 2, &position);
  return S_OK;
}

}  // namespace codec_module
