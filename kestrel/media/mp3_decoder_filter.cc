/*
 * Takes compressed audio samples from the input pin and sends 16-bit PCM samples to the output
 * pin. CheckInputType stores the rate and channel count of the type it accepts, and buffer sizing,
 * timing and the format check on decoded data all rest on those fields, so a type must be accepted
 * before data flows. Receive hands a sample's bytes to decoder_, which calls back into DeliverPcm
 * with decoded PCM; there it is compared with the stored format, stamped and delivered. BeginFlush
 * and NewSegment mark the decoder for a reset before the base class does its part.
 */
#include "kestrel/media/mp3_decoder_filter.h"

#include <string.h>

#include <algorithm>
#include <new>

namespace {

constexpr WORD kMpegTag = 0x50;   // Layers I and II.
constexpr WORD kMpeg3Tag = 0x55;  // Layer III.
// Offset of fwHeadLayer: the MPEG-1 wave format's first field after its
// WAVEFORMATEX.
constexpr size_t kHeadLayerOffset = sizeof(WAVEFORMATEX);

// {xxxxxxxx-0000-0010-8000-00AA00389B71} for WAVE format tag |tag|.
GUID WaveSubtype(DWORD tag) {
  // Subtypes of wave format tags differ only in Data1, so PCM's GUID serves as the template: tag
  // 0x55 gives {00000055-0000-0010-8000-00AA00389B71}.
  GUID guid = MEDIASUBTYPE_PCM;
  guid.Data1 = tag;
  return guid;
}

const WAVEFORMATEX* WaveFormat(const CMediaType* type) {
  // A block shorter than the fixed fields counts as no format, so callers may read those fields
  // from a non-null result. The pointer leads into |type| and lives no longer than its format
  // block.
  if (!type->pbFormat || type->cbFormat < sizeof(WAVEFORMATEX))
    return nullptr;
  return reinterpret_cast<const WAVEFORMATEX*>(type->pbFormat);
}

// Channel masks for 3 to 6 channels.
DWORD ChannelMask(int channels) {
  // The number of bits set equals the channel count: 0x33 is front and back pairs, 0x37 adds the
  // centre, 0x3F the low-frequency channel. For other counts, 0 also tells GetMediaType to offer
  // no extensible format.
  switch (channels) {
    case 3:
      return 0x7;
    case 4:
      return 0x33;
    case 5:
      return 0x37;
    case 6:
      return 0x3F;
  }
  return 0;
}

}  // namespace

MP3DecoderFilter::MP3DecoderFilter(IUnknown* outer, HRESULT* result)
    : base_classes_port::TransformFilter(L"MP3Decoder",
                                         outer,
                                         CLSID_MP3DecoderFilter) {
  if (result)
    *result = S_OK;
  // A decoder that cannot be set up accepts no input.
  decoder_.SetUp();
}

MP3DecoderFilter::~MP3DecoderFilter() = default;

// static
bool MP3DecoderFilter::IsMpegAudioInput(const CMediaType* type) {
  // Layer III passes on its subtype alone; CheckInputType looks at the format block afterwards.
  if (IsEqualGUID(type->subtype, WaveSubtype(kMpeg3Tag)))
    return true;
  const bool has_format = type->pbFormat && type->cbFormat > 0;
  if (!has_format)
    return false;
  const WAVEFORMATEX* format = WaveFormat(type);
  const bool mpeg_tag = format && format->wFormatTag == kMpegTag;
  if (!IsEqualGUID(type->subtype, WaveSubtype(kMpegTag)) && !mpeg_tag)
    return false;
  // The layer field must lie inside the block.
  if (type->cbFormat < kHeadLayerOffset + sizeof(WORD))
    return false;
  // Layers are single bits in this field: 1, 2 and 4 stand for Layers I, II and III, so a
  // combination such as 3 is refused. memcpy reads the field without relying on its alignment.
  WORD layer = 0;
  memcpy(&layer, type->pbFormat + kHeadLayerOffset, sizeof(layer));
  return layer == 1 || layer == 2 || layer == 4;
}

// static
bool MP3DecoderFilter::IsPcmOutput(const CMediaType* type) {
  return IsEqualGUID(type->majortype, MEDIATYPE_Audio) &&
         IsEqualGUID(type->subtype, MEDIASUBTYPE_PCM) &&
         IsEqualGUID(type->formattype, FORMAT_WaveFormatEx);
}

HRESULT MP3DecoderFilter::CheckInputType(const CMediaType* type) {
  if (!type || !IsMpegAudioInput(type))
    return E_FAIL;
  const WAVEFORMATEX* format = WaveFormat(type);
  // Tag and subtype must agree: a Layer III subtype over a block tagged as PCM passes
  // IsMpegAudioInput but ends here.
  if (!format || format->wFormatTag != type->subtype.Data1)
    return E_FAIL;
  const int32_t rate = static_cast<int32_t>(format->nSamplesPerSec);
  // A count no stream has would size a second of output past any buffer.
  if (!decoder_.IsSupportedRate(rate) || format->nChannels == 0 ||
      format->nChannels > 255) {
    return E_FAIL;
  }
  // Stored only on success, so a refused type leaves the previous values in place.
  rate_ = rate;
  channels_ = format->nChannels;
  bits_per_sample_ = 16;
  return S_OK;
}

HRESULT MP3DecoderFilter::CheckTransform(const CMediaType* input,
                                         const CMediaType* output) {
  if (!input || !output)
    return E_POINTER;
  return IsMpegAudioInput(input) && IsPcmOutput(output) ? S_OK : E_FAIL;
}

HRESULT MP3DecoderFilter::DecideBufferSize(IMemAllocator* allocator,
                                           ALLOCATOR_PROPERTIES* request) {
  if (!allocator || !request)
    return E_POINTER;
  // One second of PCM in bytes: 44100 Hz, 2 channels and 16 bits give 176400.
  const LONG one_second = rate_ * channels_ * bits_per_sample_ / 8;
  request->cBuffers = std::max<LONG>(request->cBuffers, 8);
  request->cbBuffer = std::max<LONG>(request->cbBuffer, one_second);
  request->cbAlign = std::max<LONG>(request->cbAlign, 1);
  request->cbPrefix = std::max<LONG>(request->cbPrefix, 0);
  ALLOCATOR_PROPERTIES actual = {};
  HRESULT hr = allocator->SetProperties(request, &actual);
  return FAILED(hr) ? hr : S_OK;
}

HRESULT MP3DecoderFilter::GetMediaType(int position, CMediaType* type) {
  if (position < 0)
    return E_INVALIDARG;
  if (!type)
    return E_POINTER;
  if (!m_pInput || !m_pInput->IsConnected())
    return E_UNEXPECTED;
  const CMediaType& input = m_pInput->CurrentMediaType();
  const WAVEFORMATEX* in_format = WaveFormat(&input);
  if (!in_format)
    return E_UNEXPECTED;
  WAVEFORMATEX format = {};
  format.wFormatTag = WAVE_FORMAT_PCM;
  format.nChannels = in_format->nChannels;
  format.nSamplesPerSec = in_format->nSamplesPerSec;
  // Compressed formats commonly leave the sample width at 0; 16 is then announced, the width the
  // decoder makes.
  format.wBitsPerSample =
      in_format->wBitsPerSample ? in_format->wBitsPerSample : 16;
  format.nBlockAlign =
      static_cast<WORD>(format.nChannels * format.wBitsPerSample / 8);
  format.nAvgBytesPerSec = format.nBlockAlign * format.nSamplesPerSec;
  format.cbSize = 0;

  const bool extensible = ChannelMask(format.nChannels) != 0;
  // With 6 channels, position 0 is the extensible type, 1 the plain one and 2 ends the list; with
  // stereo, 0 is the plain type and 1 ends it.
  if (position > (extensible ? 1 : 0))
    return VFW_S_NO_MORE_ITEMS;

  *type = input;
  type->SetSubtype(&MEDIASUBTYPE_PCM);
  type->SetTemporalCompression(FALSE);
  type->SetVariableSize();
  type->SetFormatType(&FORMAT_WaveFormatEx);
  if (extensible && position == 0) {
    WAVEFORMATEXTENSIBLE wide = {};
    wide.Format = format;
    wide.Format.wFormatTag = WAVE_FORMAT_EXTENSIBLE;
    // cbSize counts the bytes after WAVEFORMATEX: 40 - 18 = 22.
    wide.Format.cbSize = sizeof(WAVEFORMATEXTENSIBLE) - sizeof(WAVEFORMATEX);
    wide.Samples.wValidBitsPerSample = format.wBitsPerSample;
    wide.dwChannelMask = ChannelMask(format.nChannels);
    wide.SubFormat = KSDATAFORMAT_SUBTYPE_PCM;
    type->SetFormat(reinterpret_cast<const BYTE*>(&wide), sizeof(wide));
  } else {
    type->SetFormat(reinterpret_cast<const BYTE*>(&format), sizeof(format));
  }
  return S_OK;
}

HRESULT MP3DecoderFilter::BeginFlush() {
  // A flush can arrive while Receive is still decoding on the streaming thread, so the decoder is
  // only marked here, not rebuilt.
  decoder_.set_reset_pending();
  return base_classes_port::TransformFilter::BeginFlush();
}

HRESULT MP3DecoderFilter::NewSegment(REFERENCE_TIME start,
                                     REFERENCE_TIME stop,
                                     double rate) {
  // A segment may begin without a flush, so the mark is set here too.
  decoder_.set_reset_pending();
  return base_classes_port::TransformFilter::NewSegment(start, stop, rate);
}

HRESULT MP3DecoderFilter::Receive(IMediaSample* sample) {
  if (m_pInput->SampleProps()->dwStreamId != AM_STREAM_MEDIA)
    return m_pOutput->Deliver(sample);
  BYTE* data = nullptr;
  HRESULT hr = sample->GetPointer(&data);
  if (FAILED(hr))
    return hr;
  REFERENCE_TIME start = -1;
  REFERENCE_TIME stop = -1;
  // Without times the output is stamped from -1: a first piece lasting 261224 units ends at
  // 261223.
  if (FAILED(sample->GetTime(&start, &stop))) {
    start = -1;
    stop = -1;
  }
  const LONG length = sample->GetActualDataLength();
  REFERENCE_TIME timestamp = start;
  // The callback holds |timestamp| by reference and must not outlive this call. Successive pieces
  // from one input advance it, so they follow on from each other. A negative length becomes 0
  // instead of wrapping to a huge size.
  return decoder_.Decode(
      data, length > 0 ? static_cast<size_t>(length) : 0,
      [this, sample, &timestamp](const uint8_t* pcm, size_t bytes) {
        DeliverPcm(sample, pcm, bytes, &timestamp);
      });
}

void MP3DecoderFilter::DeliverPcm(IMediaSample* input,
                                  const uint8_t* pcm,
                                  size_t bytes,
                                  REFERENCE_TIME* timestamp) {
  // Frames of another rate or channel count (a spliced file, a false frame
  // inside junk) would play at the wrong pitch in the connected format; they
  // are dropped and their time is not counted.
  if (decoder_.output_rate() != rate_ ||
      decoder_.output_channels() != channels_) {
    return;
  }
  IMediaSample* output = nullptr;
  if (FAILED(m_pOutput->GetDeliveryBuffer(&output, nullptr, nullptr, 0)))
    return;
  const size_t size = static_cast<size_t>(std::max<LONG>(output->GetSize(), 0));
  const size_t count = std::min(bytes, size);

  AM_MEDIA_TYPE* changed = nullptr;
  // GetMediaType hands back an allocated copy when the buffer carries a new type, so it is freed
  // once the pin has taken it.
  if (output->GetMediaType(&changed) == S_OK && changed) {
    CMediaType taken(*changed);
    m_pOutput->SetMediaType(&taken);
    DeleteMediaType(changed);
  }

  // In 64 bits, because the product below soon passes 32: 4608 bytes * 10000000 / 176400 gives
  // 261224 units of 100 ns.
  const int64_t bytes_per_second =
      static_cast<int64_t>(bits_per_sample_) * channels_ * rate_ / 8;
  const REFERENCE_TIME duration =
      bytes_per_second > 0
          ? static_cast<REFERENCE_TIME>(count) * 10000000 / bytes_per_second
          : 0;
  REFERENCE_TIME start = *timestamp;
  REFERENCE_TIME stop = start + duration;

  BYTE* data = nullptr;
  output->GetPointer(&data);
  memcpy(data, pcm, count);
  output->SetDiscontinuity(input->IsDiscontinuity() == S_OK);
  output->SetPreroll(input->IsPreroll() == S_OK);
  output->SetSyncPoint(input->IsSyncPoint() == S_OK);
  output->SetTime(&start, &stop);
  // Clears any media time left in a reused buffer.
  output->SetMediaTime(nullptr, nullptr);
  output->SetActualDataLength(static_cast<LONG>(count));
  // Time moves on only for S_OK; after S_FALSE or an error the next piece starts at the same time.
  if (m_pOutput->Deliver(output) == S_OK)
    *timestamp = stop;
  output->Release();
}

IUnknown* CreateMP3DecoderFilter(IUnknown* outer, HRESULT* result) {
  auto* filter = new (std::nothrow) MP3DecoderFilter(outer, result);
  return filter ? filter->GetNonDelegatingUnknown() : nullptr;
}
