/*
 * Turns Vorbis packets from the input pin into timed 16-bit PCM samples on the output pin. During
 * connection, CheckInputType and SetMediaType settle the channels and rate, and GetMediaType
 * builds the output types from them. While streaming, Receive decodes a packet into pcm_, reorders
 * it and passes it to Append, which fills one pending output sample and has DeliverPending send it
 * once it holds enough. The decoder needs its three headers before any audio, either out of the
 * format block or as packets. EndFlush and NewSegment discard pending audio and restart the
 * decoder.
 */
#include "kestrel/media/vorbis_decode_filter.h"

#include <string.h>

#include <algorithm>
#include <new>

namespace {

// clang-format off
DEFINE_GUID(kOggPacketStream, 0x60891713, 0xC24F, 0x4767, 0xB6, 0xC9, 0x6C, 0xA0, 0x5B, 0x33, 0x38, 0xFC);
DEFINE_GUID(kSubtypeNone, 0xE436EB8E, 0x524F, 0x11CE, 0x9F, 0x53, 0x00, 0x20, 0xAF, 0x0B, 0xA7, 0x70);
DEFINE_GUID(kOggIdentificationFormat, 0x95388704, 0x162C, 0x42A9, 0x81, 0x49, 0xC3, 0x57, 0x7C, 0x12, 0xAA, 0xF9);
DEFINE_GUID(kVorbisSubtype, 0xCDDCA2D5, 0x6D75, 0x4F98, 0x84, 0x0E, 0x73, 0x7B, 0xED, 0xD5, 0xC6, 0x3B);
DEFINE_GUID(kVorbisFormat, 0x6BDDFA7E, 0x9F22, 0x46A9, 0xAB, 0x5E, 0x88, 0x4E, 0xFF, 0x29, 0x4D, 0x9F);
DEFINE_GUID(kVorbis2Subtype, 0x8D2FD10B, 0x5841, 0x4A6B, 0x89, 0x05, 0x58, 0x8F, 0xEC, 0x1A, 0xDE, 0xD9);
DEFINE_GUID(kVorbis2Format, 0xB36E107F, 0xA938, 0x4387, 0x93, 0xC7, 0x55, 0xE9, 0x66, 0x75, 0x74, 0x73);
// clang-format on

constexpr size_t kIdentificationSize = 30;
// Channels at byte 0, rate at 4 and the three header lengths at 12, 16 and 20; the headers
// themselves follow the record.
constexpr size_t kStreamFormatSize = 24;
// Output samples are delivered once they hold this much (100 ns).
constexpr REFERENCE_TIME kMinimumOutput = 200000;

// Beyond these no Vorbis stream exists (its identification header holds
// the channels in one byte); a format claiming more is damaged, and the
// buffer sizes made from it would overflow.
constexpr int32_t kMaxChannels = 255;
constexpr int32_t kMaxRate = 768000;

// The top byte is widened to unsigned before the shift so that it cannot overflow a signed int.
// The result may be negative, so callers check its range.
int32_t Le32(const BYTE* p) {
  return static_cast<int32_t>(p[0] | (p[1] << 8) | (p[2] << 16) |
                              (static_cast<uint32_t>(p[3]) << 24));
}

bool PlausibleRate(int32_t rate) {
  return rate > 0 && rate <= kMaxRate;
}

// A stream format record's channels and rate; a record that leaves the
// channels to the headers it carries may give 0.
bool PlausibleRecord(const BYTE* record, bool headers_carried) {
  const int32_t channels = Le32(record);
  return PlausibleRate(Le32(record + 4)) && channels <= kMaxChannels &&
         (channels > 0 || (channels == 0 && headers_carried));
}

// WAVE channel masks by channel count (index), 0 where none applies.
DWORD ChannelMask(int channels) {
  static const DWORD kMasks[] = {0, 0x4, 0x3, 0x7, 0x33, 0x37, 0x3F, 0, 0x63F};
  return channels >= 0 && channels < 9 ? kMasks[channels] : 0;
}

// Vorbis orders 3 channels L C R and 6 channels FL FC FR RL RR LFE; WAVE
// wants L R C and FL FR FC LFE RL RR.
void ReorderToWave(int16_t* pcm, int32_t frames, int32_t channels) {
  if (channels == 3) {
    for (int32_t i = 0; i < frames; ++i, pcm += 3)
      std::swap(pcm[1], pcm[2]);
  } else if (channels == 6) {
    for (int32_t i = 0; i < frames; ++i, pcm += 6) {
      // All six are copied first because the writes below overwrite values still to be read: 1 2 3
      // 4 5 6 becomes 1 3 2 6 4 5.
      const int16_t f[6] = {pcm[0], pcm[1], pcm[2], pcm[3], pcm[4], pcm[5]};
      pcm[0] = f[0];
      pcm[1] = f[2];
      pcm[2] = f[1];
      pcm[3] = f[5];
      pcm[4] = f[3];
      pcm[5] = f[4];
    }
  }
}

// Both types GetMediaType offers pass this test, as the extensible one keeps the same subtype and
// format type.
bool IsPcmOutput(const CMediaType* type) {
  return IsEqualGUID(type->majortype, MEDIATYPE_Audio) &&
         IsEqualGUID(type->subtype, MEDIASUBTYPE_PCM) &&
         IsEqualGUID(type->formattype, FORMAT_WaveFormatEx);
}

}  // namespace

VorbisDecodeFilter::VorbisDecodeFilter(IUnknown* outer, HRESULT* result)
    : base_classes_port::TransformFilter(L"VorbisDecodeFilter",
                                         outer,
                                         CLSID_VorbisDecodeFilter),
      decoder_(std::make_unique<VorbisPacketDecoder>()) {}

// A sample still being filled holds a reference that nobody else would release.
VorbisDecodeFilter::~VorbisDecodeFilter() {
  DropPending();
}

// static
VorbisDecodeFilter::InputKind VorbisDecodeFilter::KindOf(
    const CMediaType* type) {
  // A null type counts as no known kind, which lets CheckInputType refuse it before it touches the
  // format block.
  if (!type)
    return InputKind::kNone;
  if (IsEqualGUID(type->majortype, kOggPacketStream) &&
      IsEqualGUID(type->subtype, kSubtypeNone) &&
      IsEqualGUID(type->formattype, kOggIdentificationFormat)) {
    return InputKind::kOggIdentification;
  }
  if (!IsEqualGUID(type->majortype, MEDIATYPE_Audio))
    return InputKind::kNone;
  if (IsEqualGUID(type->subtype, kVorbisSubtype) &&
      IsEqualGUID(type->formattype, kVorbisFormat)) {
    return InputKind::kVorbis;
  }
  if (IsEqualGUID(type->subtype, kVorbis2Subtype) &&
      IsEqualGUID(type->formattype, kVorbis2Format)) {
    return InputKind::kVorbis2;
  }
  return InputKind::kNone;
}

// Expects the 24-byte record and then the three headers back to back, so lengths of 30, 60 and
// 4000 need a block of at least 4114 bytes. They are fed to a fresh decoder that replaces decoder_
// only after all three are accepted; a refused block leaves the current decoder as it was.
bool VorbisDecodeFilter::ParseFormatHeaders(const CMediaType* type) {
  const BYTE* block = type->pbFormat;
  const size_t size = type->pbFormat ? type->cbFormat : 0;
  if (size < kStreamFormatSize || !PlausibleRecord(block, true))
    return false;
  // Header sizes that reach beyond the block are refused, not read.
  size_t at = kStreamFormatSize;
  const uint8_t* headers[3];
  size_t lengths[3];
  for (int i = 0; i < 3; ++i) {
    const int32_t length = Le32(block + 12 + 4 * i);
    // Compared with the bytes left rather than added to the offset, so a huge length cannot wrap
    // around. The offset never passes the size, so the subtraction cannot wrap either.
    if (length <= 0 || static_cast<size_t>(length) > size - at)
      return false;
    headers[i] = block + at;
    lengths[i] = static_cast<size_t>(length);
    at += lengths[i];
  }
  auto decoder = std::make_unique<VorbisPacketDecoder>();
  for (int i = 0; i < 3; ++i) {
    // The result codes of the headers are consecutive, so header i has to return the first code
    // plus i; a header of the wrong kind or out of order fails here.
    if (decoder->Decode(headers[i], lengths[i], &pcm_, nullptr) !=
        VorbisPacketDecoder::kIdentification + i) {
      return false;
    }
  }
  decoder_ = std::move(decoder);
  header_state_ = 3;
  return true;
}

// For a Vorbis 2 type this is more than a check: it parses the headers and leaves decoder_ ready
// for audio, so such a stream can begin with its first audio packet.
HRESULT VorbisDecodeFilter::CheckInputType(const CMediaType* type) {
  const InputKind kind = KindOf(type);
  if (kind == InputKind::kNone)
    return E_FAIL;
  const BYTE* block = type->pbFormat;
  const size_t size = block ? type->cbFormat : 0;
  // Byte 11 holds the channels and bytes 12 to 15 the rate. A missing block has size 0 and fails
  // the size test before any byte is read.
  if (kind == InputKind::kOggIdentification) {
    // The identification header itself: the stream's headers follow as its
    // first packets.
    if (size != kIdentificationSize || block[0] != 0x01 ||
        memcmp(block + 1, "vorbis", 6) != 0 || block[11] == 0 ||
        !PlausibleRate(Le32(block + 12))) {
      return E_FAIL;
    }
    return S_OK;
  }
  if (headers_parsed_)
    return S_OK;
  if (kind == InputKind::kVorbis) {
    // Headers from the stream; the record must say what they will give.
    return size >= kStreamFormatSize && PlausibleRecord(block, false) ? S_OK
                                                                      : E_FAIL;
  }
  if (!ParseFormatHeaders(type))
    return E_FAIL;
  headers_parsed_ = true;
  return S_OK;
}

HRESULT VorbisDecodeFilter::CheckTransform(const CMediaType* input,
                                           const CMediaType* output) {
  if (!input || !output)
    return E_POINTER;
  return KindOf(input) != InputKind::kNone && IsPcmOutput(output) ? S_OK
                                                                  : E_FAIL;
}

// An accepted input type is reduced to channels and rate in stream_format_. GetMediaType offers
// output types from it, and CompleteConnect copies it into the values used while streaming.
HRESULT VorbisDecodeFilter::SetMediaType(PIN_DIRECTION direction,
                                         const CMediaType* type) {
  if (direction == PINDIR_INPUT) {
    if (CheckInputType(type) != S_OK)
      return S_FALSE;
    const BYTE* block = type->pbFormat;
    auto format = std::make_unique<StreamFormat>();
    if (KindOf(type) == InputKind::kOggIdentification) {
      format->channels = block[11];
      format->sample_rate = Le32(block + 12);
    } else {
      format->channels = Le32(block);
      format->sample_rate = Le32(block + 4);
    }
    // Only a Vorbis 2 record may leave the channels at 0, and its headers have been through the
    // decoder by now, so the count is taken from there.
    if (format->channels <= 0)
      format->channels = decoder_->channels();
    stream_format_ = std::move(format);
  }
  return base_classes_port::TransformFilter::SetMediaType(direction, type);
}

// These working values stay 0 until the input is connected, and Receive refuses packets while they
// are. A stereo frame takes 2 * 2 = 4 bytes.
HRESULT VorbisDecodeFilter::CompleteConnect(PIN_DIRECTION direction,
                                            IPin* pin) {
  if (direction == PINDIR_INPUT && stream_format_) {
    channels_ = stream_format_->channels;
    frame_bytes_ = channels_ * 2;
    sample_rate_ = stream_format_->sample_rate;
  }
  return base_classes_port::TransformFilter::CompleteConnect(direction, pin);
}

HRESULT VorbisDecodeFilter::DecideBufferSize(IMemAllocator* allocator,
                                             ALLOCATOR_PROPERTIES* request) {
  if (!allocator || !request)
    return E_POINTER;
  // Room for one second of audio: 48000 Hz stereo gives 192000 bytes. With the limits on rate and
  // channels the largest product is 768000 * 255 * 2 = 391680000, which still fits a LONG.
  const LONG one_second = stream_format_ ? sample_rate_ * channels_ * 2 : 65535;
  // Values already requested are raised where too small, never lowered. Append asks each sample
  // for its real size, so it does not depend on this request being met in full.
  request->cBuffers = std::max<LONG>(request->cBuffers, 16);
  request->cbBuffer = std::max<LONG>(request->cbBuffer, one_second);
  request->cbAlign = std::max<LONG>(request->cbAlign, 1);
  request->cbPrefix = std::max<LONG>(request->cbPrefix, 0);
  ALLOCATOR_PROPERTIES actual = {};
  HRESULT hr = allocator->SetProperties(request, &actual);
  return FAILED(hr) ? hr : S_OK;
}

// Offers two positions. With 3 or more channels the first is the extensible format with a speaker
// mask and the second the plain one; with fewer, both are the same plain format.
HRESULT VorbisDecodeFilter::GetMediaType(int position, CMediaType* type) {
  if (position < 0)
    return E_INVALIDARG;
  if (position >= 2)
    return VFW_S_NO_MORE_ITEMS;
  if (!type)
    return E_POINTER;
  const int32_t channels = stream_format_ ? stream_format_->channels : 0;
  const int32_t rate = stream_format_ ? stream_format_->sample_rate : 0;
  WAVEFORMATEX format = {};
  format.wFormatTag = WAVE_FORMAT_PCM;
  format.nChannels = static_cast<WORD>(channels);
  format.nSamplesPerSec = static_cast<DWORD>(rate);
  format.wBitsPerSample = 16;
  format.nBlockAlign = static_cast<WORD>(channels * 2);
  format.nAvgBytesPerSec = static_cast<DWORD>(channels) * rate * 2;

  type->InitMediaType();
  type->SetType(&MEDIATYPE_Audio);
  type->SetSubtype(&MEDIASUBTYPE_PCM);
  type->SetFormatType(&FORMAT_WaveFormatEx);
  type->SetTemporalCompression(FALSE);
  type->SetVariableSize();
  if (position == 0 && channels >= 3) {
    WAVEFORMATEXTENSIBLE wide = {};
    wide.Format = format;
    wide.Format.wFormatTag = WAVE_FORMAT_EXTENSIBLE;
    wide.Format.cbSize = sizeof(WAVEFORMATEXTENSIBLE) - sizeof(WAVEFORMATEX);
    wide.Samples.wValidBitsPerSample = 16;
    wide.dwChannelMask = ChannelMask(channels);
    wide.SubFormat = KSDATAFORMAT_SUBTYPE_PCM;
    type->SetFormat(reinterpret_cast<const BYTE*>(&wide), sizeof(wide));
  } else {
    type->SetFormat(reinterpret_cast<const BYTE*>(&format), sizeof(format));
  }
  return S_OK;
}

HRESULT VorbisDecodeFilter::StartStreaming() {
  return S_OK;
}

// Discards the gathered audio without delivering it; calling it with nothing pending does no harm.
void VorbisDecodeFilter::DropPending() {
  if (pending_)
    pending_->Release();
  pending_ = nullptr;
  pending_frames_ = 0;
}

// Takes the sample out of the members before anything else, so on each way out, a failed delivery
// included, nothing is pending and the reference has been released once.
HRESULT VorbisDecodeFilter::DeliverPending() {
  IMediaSample* sample = pending_;
  pending_ = nullptr;
  const int64_t frames = pending_frames_;
  pending_frames_ = 0;
  if (!sample)
    return S_OK;
  // Append can leave an empty sample behind when its buffer turns out to hold no frame.
  if (frames == 0) {
    sample->Release();
    return S_OK;
  }
  REFERENCE_TIME start = pending_start_;
  // 960 frames at 48000 Hz last 200000 units, which is 20 ms.
  REFERENCE_TIME stop = start + frames * 10000000 / sample_rate_;
  sample->SetTime(&start, &stop);
  sample->SetMediaTime(nullptr, nullptr);
  // The first sample delivered after a break carries the mark, and the ones after it do not.
  sample->SetDiscontinuity(discontinuity_pending_);
  discontinuity_pending_ = false;
  sample->SetPreroll(preroll_pending_);
  sample->SetSyncPoint(TRUE);
  HRESULT hr = m_pOutput->Deliver(sample);
  sample->Release();
  return hr;
}

// Splits a long packet over several samples and gathers short ones. At 48000 Hz a packet of 576
// frames (12 ms) stays pending; the next one brings it to 1152 frames (24 ms) and the sample goes
// out. Both divisors, frame_bytes_ and sample_rate_, must be nonzero, which Receive checks first.
HRESULT VorbisDecodeFilter::Append(const int16_t* pcm,
                                   int32_t frames,
                                   REFERENCE_TIME start,
                                   IMediaSample* input) {
  while (frames > 0) {
    if (!pending_) {
      IMediaSample* sample = nullptr;
      HRESULT hr = m_pOutput->GetDeliveryBuffer(&sample, nullptr, nullptr, 0);
      if (FAILED(hr))
        return hr;
      // The downstream side can ask for another format by attaching a type to the buffer. The type
      // handed out belongs to the caller, so it is freed once the pin has taken it.
      AM_MEDIA_TYPE* changed = nullptr;
      if (sample->GetMediaType(&changed) == S_OK && changed) {
        CMediaType taken(*changed);
        m_pOutput->SetMediaType(&taken);
        DeleteMediaType(changed);
      }
      sample->SetActualDataLength(0);
      pending_ = sample;
      // The time of the first frame put in; packets appended later do not move it.
      pending_start_ = start;
      pending_frames_ = 0;
    }
    // The last packet appended decides the preroll mark for the whole sample.
    preroll_pending_ = input->IsPreroll() == S_OK;
    // Counted in whole frames, so no frame is split across two samples: a 10-byte buffer holds 2
    // stereo frames.
    const int64_t capacity =
        std::max<LONG>(pending_->GetSize(), 0) / frame_bytes_;
    if (capacity <= pending_frames_)
      return E_FAIL;  // An allocator whose buffers hold no frame.
    const int32_t take = static_cast<int32_t>(
        std::min<int64_t>(frames, capacity - pending_frames_));
    BYTE* data = nullptr;
    pending_->GetPointer(&data);
    memcpy(data + pending_frames_ * frame_bytes_, pcm,
           static_cast<size_t>(take) * frame_bytes_);
    pending_frames_ += take;
    pending_->SetActualDataLength(
        static_cast<LONG>(pending_frames_ * frame_bytes_));
    // The pointer moves by 16-bit values, not bytes, and the time by the frames taken, so a sample
    // begun in the next round starts where this one ended.
    pcm += static_cast<size_t>(take) * channels_;
    frames -= take;
    start += take * int64_t{10000000} / sample_rate_;
    if (pending_frames_ * 10000000 / sample_rate_ >= kMinimumOutput ||
        pending_frames_ == capacity) {
      // Any result but S_OK, S_FALSE included, ends the loop, and the packet's remaining frames
      // are dropped.
      HRESULT hr = DeliverPending();
      if (hr != S_OK)
        return hr;
    }
  }
  return S_OK;
}

HRESULT VorbisDecodeFilter::Receive(IMediaSample* sample) {
  // Samples that do not belong to the media stream are passed on undecoded.
  if (m_pInput->SampleProps()->dwStreamId != AM_STREAM_MEDIA)
    return m_pOutput->Deliver(sample);
  if (frame_bytes_ == 0 || sample_rate_ == 0)
    return E_FAIL;
  BYTE* data = nullptr;
  HRESULT hr = sample->GetPointer(&data);
  if (FAILED(hr))
    return hr;
  if (sample->IsDiscontinuity() == S_OK)
    discontinuity_pending_ = true;
  REFERENCE_TIME start = -1;
  REFERENCE_TIME stop = -1;
  if (FAILED(sample->GetTime(&start, &stop)))
    return S_OK;  // A packet without a time cannot be placed.
  const LONG length = sample->GetActualDataLength();

  // Decode appends to the vector, so the last packet's audio has to go first; clearing keeps the
  // memory for reuse.
  pcm_.clear();
  int32_t frames = 0;
  const VorbisPacketDecoder::Result result = decoder_->Decode(
      data, length > 0 ? static_cast<size_t>(length) : 0, &pcm_, &frames);
  if (result >= VorbisPacketDecoder::kIdentification &&
      result <= VorbisPacketDecoder::kSetup) {
    header_state_ = result;
    if (result == VorbisPacketDecoder::kSetup) {
      channels_ = decoder_->channels();
      frame_bytes_ = channels_ * 2;
      sample_rate_ = decoder_->sample_rate();
    }
    return S_FALSE;
  }
  // Audio of another layout than the connection's would play as noise.
  if (result != VorbisPacketDecoder::kAudio || frames == 0 ||
      decoder_->channels() != channels_ ||
      decoder_->sample_rate() != sample_rate_) {
    return S_FALSE;
  }
  // A packet before the segment start primes the decoder's overlap; its
  // own audio is not played.
  if (start < 0)
    return S_OK;
  // The layout check above ensures that pcm_ holds frames * channels_ values.
  ReorderToWave(pcm_.data(), frames, channels_);
  if (!anchored_) {
    anchored_ = true;
    anchor_ = start;
    frames_since_anchor_ = 0;
  }
  // Computed from the total since the anchor so that rounding does not add up: at 44100 Hz, 1024
  // frames round down to 232199 units, yet 3072 frames give 696598, not 3 * 232199 = 696597.
  const REFERENCE_TIME at =
      anchor_ + frames_since_anchor_ * 10000000 / sample_rate_;
  frames_since_anchor_ += frames;
  return Append(pcm_.data(), frames, at, sample);
}

HRESULT VorbisDecodeFilter::EndOfStream() {
  {
    CAutoLock lock(&m_csReceive);
    // The last few milliseconds are played, not left pending.
    if (pending_)
      DeliverPending();
  }
  return base_classes_port::TransformFilter::EndOfStream();
}

HRESULT VorbisDecodeFilter::EndFlush() {
  {
    CAutoLock lock(&m_csReceive);
    // Audio from before a seek must not reach the output after it.
    DropPending();
    // Restarting drops the overlap of the old position but keeps the headers, so decoding can go
    // on without them being sent again. The next packet that gives audio sets a new anchor.
    decoder_->Restart();
    anchored_ = false;
  }
  return base_classes_port::TransformFilter::EndFlush();
}

// Does the same clearing as EndFlush, because a new segment may begin without a flush before it.
HRESULT VorbisDecodeFilter::NewSegment(REFERENCE_TIME start,
                                       REFERENCE_TIME stop,
                                       double rate) {
  {
    CAutoLock lock(&m_csReceive);
    DropPending();
    decoder_->Restart();
    anchored_ = false;
  }
  return base_classes_port::TransformFilter::NewSegment(start, stop, rate);
}

// The non-delegating unknown is returned because an outer object that aggregates the filter has to
// hold that one.
IUnknown* CreateVorbisDecodeFilter(IUnknown* outer, HRESULT* result) {
  auto* filter = new (std::nothrow) VorbisDecodeFilter(outer, result);
  return filter ? filter->GetNonDelegatingUnknown() : nullptr;
}
