/*
 * Turns compressed audio samples into PCM inside a CTransformFilter. Setting the input type opens
 * a decoder and fixes the output format; the output type and buffer size follow from that, so the
 * input has to be connected first. Receive skips the packet header if there is one and feeds the
 * decoder, which calls back through PcmSink into DeliverPcm, where the PCM is cut into output
 * samples. The streaming calls share the decoder and the discontinuity flag under m_csReceive: end
 * of stream drains the decoder, a flush or a new segment empties it.
 */
#include "modules/decoder/audio_decoder_filter.h"

#include <string.h>

#include <algorithm>

namespace codec_module {

namespace {

constexpr LONG kBuffers = 8;
constexpr int kSamplesPerSecond = 10;  // Output samples hold 0.1 s at most.

// The codec parameters of an input type this row decodes: the module's
// own splitters' (whose packets carry the trim header, |framed|) or a WAVE
// type of the core's splitters (bare packets).
bool ReadInput(const DecoderRow& row,
               const CMediaType* type,
               AVCodecParameters* codec,
               bool* framed) {
  if (!type)
    return false;
  *framed = ReadStreamMediaType(*type, codec);
  // The WAVE reading is tried just when the stream type does not match. Either way the row must
  // list the codec and the linked FFmpeg must have a decoder for it.
  return (*framed || ReadWaveMediaType(*type, codec)) &&
         RowTakesCodec(row, codec->codec_id) &&
         avcodec_find_decoder(codec->codec_id) != nullptr;
}

struct CodecParametersDeleter {
  void operator()(AVCodecParameters* codec) const {
    avcodec_parameters_free(&codec);
  }
};
using CodecParametersPtr =
    std::unique_ptr<AVCodecParameters, CodecParametersDeleter>;

}  // namespace

// static
HRESULT AudioDecoderFilter::Create(const void* row,
                                   IUnknown* outer,
                                   REFIID iid,
                                   void** out) {
  AudioDecoderFilter* filter =
      new AudioDecoderFilter(*static_cast<const DecoderRow*>(row), outer);
  // A base-class object starts with no references. This temporary one keeps it alive through the
  // query, and releasing it destroys the filter if the query failed.
  filter->NonDelegatingAddRef();
  const HRESULT hr = filter->NonDelegatingQueryInterface(iid, out);
  filter->NonDelegatingRelease();
  return hr;
}

AudioDecoderFilter::AudioDecoderFilter(const DecoderRow& row, IUnknown* outer)
    : CTransformFilter(row.filter_name, outer, row.clsid), row_(row) {}

AudioDecoderFilter::~AudioDecoderFilter() = default;

HRESULT AudioDecoderFilter::CheckInputType(const CMediaType* type) {
  CodecParametersPtr codec(avcodec_parameters_alloc());
  if (!codec)
    return E_OUTOFMEMORY;
  bool framed = false;
  return ReadInput(row_, type, codec.get(), &framed) ? S_OK
                                                     : VFW_E_TYPE_NOT_ACCEPTED;
}

HRESULT AudioDecoderFilter::SetMediaType(PIN_DIRECTION direction,
                                         const CMediaType* type) {
  if (direction != PINDIR_INPUT)
    return S_OK;
  CodecParametersPtr codec(avcodec_parameters_alloc());
  bool framed = false;
  if (!codec || !ReadInput(row_, type, codec.get(), &framed))
    return VFW_E_TYPE_NOT_ACCEPTED;
  // Opened before the lock is taken and before any member changes, so a type the decoder refuses
  // leaves the previous decoder and format in place.
  std::unique_ptr<StreamDecoder> decoder = StreamDecoder::Open(*codec);
  if (!decoder)
    return VFW_E_TYPE_NOT_ACCEPTED;
  CAutoLock lock(&m_csReceive);
  decoder_ = std::move(decoder);
  framed_ = framed;
  format_ = decoder_->output();
  return S_OK;
}

HRESULT AudioDecoderFilter::BreakConnect(PIN_DIRECTION direction) {
  if (direction == PINDIR_INPUT) {
    CAutoLock lock(&m_csReceive);
    decoder_.reset();
  }
  return S_OK;
}

HRESULT AudioDecoderFilter::GetMediaType(int position, CMediaType* type) {
  if (!m_pInput || !m_pInput->IsConnected() || !decoder_)
    return E_UNEXPECTED;
  if (position < 0)
    return E_INVALIDARG;
  if (position > 0)
    return VFW_S_NO_MORE_ITEMS;
  if (!type)
    return E_POINTER;
  WAVEFORMATEX wave = {};
  wave.wFormatTag = WAVE_FORMAT_PCM;
  wave.nChannels = static_cast<WORD>(format_.channels);
  wave.nSamplesPerSec = static_cast<DWORD>(format_.sample_rate);
  wave.wBitsPerSample = static_cast<WORD>(format_.bits);
  wave.nBlockAlign = static_cast<WORD>(format_.block_align());
  // At 48000 Hz with a block of 4 bytes this gives 192000 bytes per second.
  wave.nAvgBytesPerSec = wave.nSamplesPerSec * wave.nBlockAlign;
  type->InitMediaType();
  type->SetType(&MEDIATYPE_Audio);
  type->SetSubtype(&MEDIASUBTYPE_PCM);
  type->SetFormatType(&FORMAT_WaveFormatEx);
  type->SetSampleSize(wave.nBlockAlign);
  type->SetTemporalCompression(FALSE);
  return type->SetFormat(reinterpret_cast<const BYTE*>(&wave), sizeof(wave))
             ? S_OK
             : E_OUTOFMEMORY;
}

HRESULT AudioDecoderFilter::CheckTransform(const CMediaType* input,
                                           const CMediaType* output) {
  if (CheckInputType(input) != S_OK || !output)
    return VFW_E_TYPE_NOT_ACCEPTED;
  CMediaType own;
  if (GetMediaType(0, &own) != S_OK)
    return VFW_E_TYPE_NOT_ACCEPTED;
  // Output must equal the single type GetMediaType offers, since nothing here converts rate,
  // channels or sample width.
  return *output == own ? S_OK : VFW_E_TYPE_NOT_ACCEPTED;
}

HRESULT AudioDecoderFilter::DecideBufferSize(IMemAllocator* allocator,
                                             ALLOCATOR_PROPERTIES* request) {
  if (!allocator || !request || !decoder_)
    return E_UNEXPECTED;
  // At 44100 Hz and 4 bytes a block: 4410 frames, 17640 bytes. The floor of 1 keeps rates below 10
  // Hz from asking for an empty buffer.
  const LONG bytes = std::max(1, format_.sample_rate / kSamplesPerSecond) *
                     format_.block_align();
  request->cBuffers = std::max(request->cBuffers, kBuffers);
  request->cbBuffer = std::max(request->cbBuffer, bytes);
  request->cbAlign = std::max<LONG>(request->cbAlign, 1);
  ALLOCATOR_PROPERTIES actual = {};
  const HRESULT hr = allocator->SetProperties(request, &actual);
  if (FAILED(hr))
    return hr;
  // A buffer that cannot hold one whole block would leave DeliverPcm no room for a frame.
  return actual.cbBuffer < format_.block_align() ? E_FAIL : S_OK;
}

// The sink returns false for anything but S_OK, S_FALSE from downstream included, and leaves the
// exact code in result. It keeps the bare pointer, so result must outlive the decoder call.
StreamDecoder::Sink AudioDecoderFilter::PcmSink(HRESULT* result) {
  return [this, result](const uint8_t* pcm, int frames, int64_t start) {
    *result = DeliverPcm(pcm, frames, start);
    return *result == S_OK;
  };
}

HRESULT AudioDecoderFilter::Receive(IMediaSample* sample) {
  if (!decoder_)
    return VFW_E_WRONG_STATE;
  BYTE* data = nullptr;
  const LONG length = sample->GetActualDataLength();
  const LONG header = framed_ ? static_cast<LONG>(kPacketHeaderSize) : 0;
  // Returning S_OK keeps the stream going after a bad sample. A framed sample of exactly the
  // header's length passes, with an empty payload.
  if (FAILED(sample->GetPointer(&data)) || !data || length < header)
    return S_OK;  // Not a packet: dropped.
  REFERENCE_TIME start = 0;
  REFERENCE_TIME stop = 0;
  const bool timed = SUCCEEDED(sample->GetTime(&start, &stop));
  if (sample->IsDiscontinuity() == S_OK)
    discontinuity_ = true;
  HRESULT result = S_OK;
  // INT64_MIN stands for "no time stamp", and DeliverPcm tests for the same value. Bare packets
  // get a default PacketTrim.
  decoder_->Decode(data + header, length - header, timed ? start : INT64_MIN,
                   framed_ ? ReadPacketHeader(data) : PacketTrim(),
                   PcmSink(&result));
  return result;
}

HRESULT AudioDecoderFilter::DeliverPcm(const uint8_t* pcm,
                                       int frames,
                                       int64_t start) {
  const int block = format_.block_align();
  int64_t done = 0;
  while (done < frames) {
    IMediaSample* out = nullptr;
    HRESULT hr = m_pOutput->GetDeliveryBuffer(&out, nullptr, nullptr, 0);
    if (FAILED(hr))
      return hr;
    BYTE* data = nullptr;
    const int room = out->GetSize() / block;
    // With room for 4410 frames, 10000 go out as 4410, 4410 and 1180. No room gives a count of 0,
    // which becomes E_FAIL instead of a loop that never advances.
    const int count = static_cast<int>(std::min<int64_t>(room, frames - done));
    hr = count > 0 ? out->GetPointer(&data) : E_FAIL;
    if (SUCCEEDED(hr)) {
      memcpy(data, pcm + done * block, static_cast<size_t>(count) * block);
      hr = out->SetActualDataLength(count * block);
    }
    if (SUCCEEDED(hr) && start != INT64_MIN) {
      // Both times are computed from the frame offset, not by adding up durations, so rounding
      // does not pile up and each piece begins where the last ended. At 44100 Hz, frame 4410 lies
      // 1000000 units (0.1 s) after start.
      REFERENCE_TIME begin =
          start + av_rescale(done, 10000000, format_.sample_rate);
      REFERENCE_TIME end =
          start + av_rescale(done + count, 10000000, format_.sample_rate);
      hr = out->SetTime(&begin, &end);
    }
    if (SUCCEEDED(hr)) {
      out->SetSyncPoint(TRUE);
      out->SetDiscontinuity(discontinuity_ ? TRUE : FALSE);
      // Cleared once a sample carries it, so just the first piece after a break is marked; a
      // failure before this point leaves it set for the next sample.
      discontinuity_ = false;
      hr = m_pOutput->Deliver(out);
    }
    out->Release();
    // S_FALSE means downstream wants no more data, so it ends the loop like an error does.
    if (hr != S_OK)
      return hr;
    done += count;
  }
  return S_OK;
}

HRESULT AudioDecoderFilter::EndOfStream() {
  {
    CAutoLock lock(&m_csReceive);
    // The last frames the decoder holds are played, not left behind.
    if (decoder_) {
      HRESULT result = S_OK;
      decoder_->Drain(PcmSink(&result));
    }
  }
  // Passed on after the drain, whatever its delivery returned, so the drained samples come ahead
  // of the end.
  return CTransformFilter::EndOfStream();
}

HRESULT AudioDecoderFilter::EndFlush() {
  {
    CAutoLock lock(&m_csReceive);
    // Audio from before a seek must not come out after it.
    if (decoder_)
      decoder_->Flush();
    discontinuity_ = true;
  }
  return CTransformFilter::EndFlush();
}

HRESULT AudioDecoderFilter::NewSegment(REFERENCE_TIME start,
                                       REFERENCE_TIME stop,
                                       double rate) {
  {
    CAutoLock lock(&m_csReceive);
    // A segment can also begin without a flush, so frames held from the previous one are dropped
    // here too.
    if (decoder_)
      decoder_->Flush();
    discontinuity_ = true;
  }
  return CTransformFilter::NewSegment(start, stop, rate);
}

}  // namespace codec_module
