/*
 * Turns input bytes into PCM in two stages: Receive appends the bytes of each media sample to
 * pending_, and DeliverDecoded takes blocks off its front and sends them on in buffers from the
 * output pin. SetMediaType on the input side builds the decoder that sizing, receiving and
 * delivery need, and BreakConnect drops it. Output times are counted in frames from the last input
 * time taken over. ResetStream puts the streaming state back when streaming starts and after a
 * flush.
 */
#include "platform/dshow/acm/acm_wrapper.h"

#include <string.h>

#include <algorithm>
#include <new>

#include "platform/audio/pcm_format.h"

namespace platform {
namespace dshow {

namespace {

PlatformClassRegistrar acm_wrapper_registrar(CLSID_ACMWrapper,
                                             &AcmWrapper::Create);

constexpr int kPiecesPerSecond = 20;
constexpr LONG kBuffers = 4;

// Building a decoder is also the test of a type: null means that it is not audio, has no
// WAVEFORMATEX block, or has one that WaveDecoder::Create refuses.
std::unique_ptr<audio::WaveDecoder> DecoderFor(const CMediaType* type) {
  if (*type->Type() != MEDIATYPE_Audio ||
      *type->FormatType() != FORMAT_WaveFormatEx || !type->Format())
    return nullptr;
  return audio::WaveDecoder::Create(type->Format(), type->FormatLength());
}

audio::PcmFormat DecodedFormat(const audio::WaveDecoder& decoder) {
  audio::PcmFormat format;
  format.sample_type = audio::SampleType::kSigned16;
  format.channels = decoder.channels();
  format.rate = decoder.rate();
  return format;
}

}  // namespace

HRESULT AcmWrapper::Create(IUnknown* outer, REFIID iid, void** object) {
  if (!object)
    return E_POINTER;
  *object = nullptr;
  if (outer && iid != IID_IUnknown)
    return CLASS_E_NOAGGREGATION;
  AcmWrapper* wrapper = new (std::nothrow) AcmWrapper(outer);
  if (!wrapper)
    return E_OUTOFMEMORY;
  // This reference holds the object through the query. The release after it leaves just the
  // caller's reference, or deletes the wrapper if the interface was refused.
  wrapper->NonDelegatingAddRef();
  HRESULT hr = wrapper->NonDelegatingQueryInterface(iid, object);
  wrapper->NonDelegatingRelease();
  return hr;
}

AcmWrapper::AcmWrapper(LPUNKNOWN outer)
    : CTransformFilter(L"ACM wrapper", outer, CLSID_ACMWrapper) {}

HRESULT AcmWrapper::CheckInputType(const CMediaType* mtIn) {
  return DecoderFor(mtIn) ? S_OK : VFW_E_TYPE_NOT_ACCEPTED;
}

HRESULT AcmWrapper::CheckTransform(const CMediaType* mtIn,
                                   const CMediaType* mtOut) {
  std::unique_ptr<audio::WaveDecoder> decoder = DecoderFor(mtIn);
  audio::PcmFormat out;
  if (!decoder || *mtOut->Type() != MEDIATYPE_Audio ||
      *mtOut->FormatType() != FORMAT_WaveFormatEx ||
      !audio::PcmFormatFromWaveFormat(mtOut->Format(), mtOut->FormatLength(),
                                      &out))
    return VFW_E_TYPE_NOT_ACCEPTED;
  audio::PcmFormat decoded = DecodedFormat(*decoder);
  return out.sample_type == decoded.sample_type &&
                 out.channels == decoded.channels && out.rate == decoded.rate
             ? S_OK
             : VFW_E_TYPE_NOT_ACCEPTED;
}

HRESULT AcmWrapper::GetMediaType(int iPosition, CMediaType* pMediaType) {
  if (iPosition < 0)
    return E_INVALIDARG;
  if (iPosition > 0)
    return VFW_S_NO_MORE_ITEMS;
  // The one output type follows from the input pin's current type, so there is nothing to offer
  // before that type is set.
  std::unique_ptr<audio::WaveDecoder> decoder =
      DecoderFor(&m_pInput->CurrentMediaType());
  if (!decoder)
    return E_UNEXPECTED;
  const audio::PcmFormat format = DecodedFormat(*decoder);
  uint8_t block[audio::kWaveFormatExtensibleSize];
  const size_t size = audio::WaveFormatFromPcmFormat(format, block);
  CMediaType type(&MEDIATYPE_Audio);
  type.SetSubtype(&MEDIASUBTYPE_PCM);
  type.SetFormatType(&FORMAT_WaveFormatEx);
  type.SetFormat(block, static_cast<ULONG>(size));
  type.SetSampleSize(static_cast<ULONG>(format.BytesPerFrame()));
  *pMediaType = type;
  return S_OK;
}

HRESULT AcmWrapper::SetMediaType(PIN_DIRECTION direction,
                                 const CMediaType* pmt) {
  if (direction == PINDIR_INPUT) {
    decoder_ = DecoderFor(pmt);
    if (!decoder_)
      return VFW_E_TYPE_NOT_ACCEPTED;
  }
  return S_OK;
}

HRESULT AcmWrapper::BreakConnect(PIN_DIRECTION dir) {
  if (dir == PINDIR_INPUT)
    decoder_.reset();
  return S_OK;
}

size_t AcmWrapper::FramesPerOutputBuffer() const {
  // The rate over kPiecesPerSecond gives the frames of one piece, rounded down to whole blocks but
  // at least one. At 44100 Hz with 1017 frames a block, 2205 frames hold 2 blocks, so a buffer
  // takes 2034 frames.
  const size_t per_block = std::max(1, decoder_->samples_per_block());
  const size_t blocks = std::max<size_t>(
      1, static_cast<size_t>(decoder_->rate()) / kPiecesPerSecond / per_block);
  return blocks * per_block;
}

HRESULT AcmWrapper::DecideBufferSize(IMemAllocator* pAllocator,
                                     ALLOCATOR_PROPERTIES* pprop) {
  if (!decoder_)
    return E_UNEXPECTED;
  const LONG bytes = static_cast<LONG>(FramesPerOutputBuffer() *
                                       decoder_->channels() * sizeof(int16_t));
  ALLOCATOR_PROPERTIES request = *pprop;
  ALLOCATOR_PROPERTIES actual = {};
  request.cBuffers = std::max(request.cBuffers, kBuffers);
  request.cbBuffer = std::max(request.cbBuffer, bytes);
  request.cbAlign = std::max<LONG>(request.cbAlign, 1);
  HRESULT hr = pAllocator->SetProperties(&request, &actual);
  if (FAILED(hr))
    return hr;
  // An allocator may grant less than it was asked for. A buffer smaller than one piece might not
  // hold a whole decoded block, so it is refused.
  return actual.cbBuffer >= bytes ? S_OK : E_FAIL;
}

void AcmWrapper::ResetStream() {
  pending_.clear();
  // base_time_ can keep its old value, as it is not read while have_time_ is false.
  have_time_ = false;
  frames_since_base_ = 0;
  discontinuity_ = true;
}

HRESULT AcmWrapper::StartStreaming() {
  ResetStream();
  return S_OK;
}

HRESULT AcmWrapper::Receive(IMediaSample* pSample) {
  if (!decoder_)
    return E_UNEXPECTED;
  if (m_pInput->SampleProps()->dwStreamId != AM_STREAM_MEDIA)
    return m_pOutput->Deliver(pSample);
  BYTE* data = nullptr;
  HRESULT hr = pSample->GetPointer(&data);
  if (FAILED(hr))
    return hr;
  const LONG length = pSample->GetActualDataLength();
  // After a gap the rest of a split block will not come, and joining its start to the new bytes
  // would shift the block boundaries that follow.
  if (pSample->IsDiscontinuity() == S_OK) {
    pending_.clear();
    discontinuity_ = true;
  }
  // Times restart where a sample begins on a block boundary.
  REFERENCE_TIME start = 0;
  REFERENCE_TIME stop = 0;
  // With part of a block pending, the next frame out began in an earlier sample, so this sample's
  // time does not fit it and counting from the old base goes on.
  if (pending_.empty() && SUCCEEDED(pSample->GetTime(&start, &stop))) {
    base_time_ = start;
    have_time_ = true;
    frames_since_base_ = 0;
  }
  if (length > 0)
    pending_.insert(pending_.end(), data, data + length);
  return DeliverDecoded(false);
}

HRESULT AcmWrapper::DeliverDecoded(bool flush_tail) {
  const size_t align = static_cast<size_t>(decoder_->block_align());
  const size_t channels = static_cast<size_t>(decoder_->channels());
  size_t consumed = 0;
  HRESULT hr = S_OK;
  // Each pass fills one output buffer. S_FALSE from downstream ends the loop just as a failure
  // does.
  while (hr == S_OK) {
    const size_t left = pending_.size() - consumed;
    if (left == 0 || (left < align && !flush_tail))
      break;
    IMediaSample* out = nullptr;
    hr = m_pOutput->GetDeliveryBuffer(&out, nullptr, nullptr, 0);
    if (FAILED(hr))
      break;
    BYTE* buffer = nullptr;
    out->GetPointer(&buffer);
    const size_t room_frames =
        static_cast<size_t>(out->GetSize()) / (channels * sizeof(int16_t));
    std::vector<int16_t> decoded;
    size_t frames = 0;
    while (pending_.size() - consumed > 0) {
      const size_t bytes = std::min(align, pending_.size() - consumed);
      if (bytes < align && !flush_tail)
        break;
      const size_t block_frames = decoder_->FramesInBlock(bytes);
      // The first block is taken even if it is larger than the buffer, or the loop would make no
      // progress; the copy below is then cut to room_frames.
      if (frames > 0 && frames + block_frames > room_frames)
        break;
      decoded.resize((frames + block_frames) * channels);
      // A corrupt block decodes as silence; the stream goes on.
      decoder_->DecodeBlock(&pending_[consumed], bytes,
                            decoded.data() + frames * channels);
      frames += block_frames;
      consumed += bytes;
    }
    const size_t frames_out = std::min(frames, room_frames);
    memcpy(buffer, decoded.data(), frames_out * channels * sizeof(int16_t));
    out->SetActualDataLength(
        static_cast<LONG>(frames_out * channels * sizeof(int16_t)));
    if (have_time_) {
      // Both times come from the running frame total, so rounding does not add up from buffer to
      // buffer. At 8000 Hz, 400 frames after the base are 400 * 10000000 / 8000 = 500000 units, or
      // 50 ms.
      REFERENCE_TIME start =
          base_time_ + frames_since_base_ * UNITS / decoder_->rate();
      REFERENCE_TIME stop = base_time_ + (frames_since_base_ + frames_out) *
                                             UNITS / decoder_->rate();
      out->SetTime(&start, &stop);
    }
    frames_since_base_ += static_cast<int64_t>(frames_out);
    out->SetSyncPoint(TRUE);
    out->SetDiscontinuity(discontinuity_);
    discontinuity_ = false;
    // A tail too short for a single frame leaves the buffer empty: it is released undelivered and
    // the loop ends.
    hr = frames_out > 0 ? m_pOutput->Deliver(out) : S_OK;
    out->Release();
    if (frames_out == 0)
      break;
  }
  // On success less than a block stays behind and waits for the next sample. Once downstream has
  // stopped taking data, that rest is dropped too.
  pending_.erase(pending_.begin(), pending_.begin() + consumed);
  if (hr != S_OK)
    pending_.clear();
  return hr;
}

HRESULT AcmWrapper::EndOfStream() {
  // The tail has to go out before the end of stream is passed on, since no data may follow that.
  if (decoder_ && !pending_.empty())
    DeliverDecoded(true);
  return CTransformFilter::EndOfStream();
}

HRESULT AcmWrapper::EndFlush() {
  {
    CAutoLock lock(&m_csReceive);
    // Bytes from before the flush must not be joined to those after it, and the first buffer that
    // follows is marked as a discontinuity.
    ResetStream();
  }
  return CTransformFilter::EndFlush();
}

}  // namespace dshow
}  // namespace platform
