/*
 * Implements the parser filter around a fixed input pin and an output pin that exists only while a
 * usable file is connected. Connecting the input parses the file through its reader and builds the
 * output pin from the resulting layout and media type. Disconnecting moves that pin from the base
 * class's stream list to a retired list that lives as long as the filter. The state lock guards
 * the stream list in the pin queries and in both connection calls.
 */
#include "platform/dshow/wave/wave_parser.h"

#include <string.h>

#include <algorithm>
#include <new>

#include "platform/audio/pcm_format.h"
#include "platform/dshow/acm/wave_decoder.h"
#include "platform/dshow/wave/wave_parser_input_pin.h"
#include "platform/dshow/wave/wave_parser_output_pin.h"

namespace platform {
namespace dshow {

namespace {

PlatformClassRegistrar wave_parser_registrar(CLSID_WAVEParser,
                                             &WaveParser::Create);

// The media type of the data: the format tag's subtype (the sub-format of
// an extensible block) and the file's format block, grown to a full
// WAVEFORMATEX when the file has the older 16-byte form.
CMediaType OutputType(const audio::WaveFileLayout& layout) {
  std::vector<uint8_t> format = layout.format();
  // The added bytes are zero, so the extra-size field says that nothing follows the structure.
  if (format.size() < audio::kWaveFormatExSize)
    format.resize(audio::kWaveFormatExSize, 0);
  GUID subtype = MEDIASUBTYPE_PCM;
  // Wave format subtypes differ from the PCM one only in their first field, which holds the format
  // tag: tag 0x11 gives 00000011-0000-0010-8000-00AA00389B71.
  subtype.Data1 = layout.format_tag();
  if (layout.format_tag() == audio::kWaveFormatExtensible &&
      format.size() >= audio::kWaveFormatExtensibleSize) {
    // The sub-format GUID starts at byte 24 of an extensible block, after the 18-byte base, the
    // 2-byte sample union and the 4-byte channel mask.
    memcpy(&subtype, &format[24], sizeof(subtype));
  }
  CMediaType type(&MEDIATYPE_Audio);
  type.SetSubtype(&subtype);
  type.SetFormatType(&FORMAT_WaveFormatEx);
  type.SetFormat(format.data(), static_cast<ULONG>(format.size()));
  type.SetSampleSize(static_cast<ULONG>(layout.block_align()));
  type.SetTemporalCompression(FALSE);
  return type;
}

}  // namespace

HRESULT WaveParser::Create(IUnknown* outer, REFIID iid, void** object) {
  if (!object)
    return E_POINTER;
  *object = nullptr;
  // COM lets an outer object ask for nothing but IUnknown when it creates an aggregated one.
  if (outer && iid != IID_IUnknown)
    return CLASS_E_NOAGGREGATION;
  WaveParser* parser = new (std::nothrow) WaveParser(outer);
  if (!parser)
    return E_OUTOFMEMORY;
  // Holds the filter through the query. If the query fails, the release below destroys the filter;
  // if it succeeds, the caller's reference remains.
  parser->NonDelegatingAddRef();
  HRESULT hr = parser->NonDelegatingQueryInterface(iid, object);
  parser->NonDelegatingRelease();
  return hr;
}

WaveParser::WaveParser(LPUNKNOWN outer)
    : CSource(L"WAVE parser", outer, CLSID_WAVEParser) {
  HRESULT hr = S_OK;
  input_ = std::make_unique<WaveParserInputPin>(this, pStateLock(), &hr);
}

WaveParser::~WaveParser() {
  // The output pins go before the input's reader does.
  retired_.clear();
  // Destroying a stream pin takes it out of this list, which is what ends the loop.
  while (!m_paStreams.empty())
    delete m_paStreams.back();
}

int WaveParser::GetPinCount() {
  CAutoLock lock(pStateLock());
  return 1 + static_cast<int>(m_paStreams.size());
}

CBasePin* WaveParser::GetPin(int n) {
  CAutoLock lock(pStateLock());
  if (n == 0)
    return input_.get();
  return CSource::GetPin(n - 1);
}

HRESULT WaveParser::OnInputConnected(IAsyncReader* reader) {
  CAutoLock lock(pStateLock());
  LONGLONG total = 0;
  LONGLONG available = 0;
  if (!reader || FAILED(reader->Length(&total, &available)) || total < 0)
    return VFW_E_UNKNOWN_FILE_TYPE;
  const uint64_t length = static_cast<uint64_t>(total);
  // Requests are cut at the file's end, so a short count means end of file. Any result of SyncRead
  // but S_OK, success codes included, becomes a read error.
  audio::WaveReadAt read = [reader, length](uint64_t offset, void* buffer,
                                            size_t size) -> int64_t {
    if (offset >= length)
      return 0;
    const size_t n =
        static_cast<size_t>(std::min<uint64_t>(size, length - offset));
    if (reader->SyncRead(static_cast<LONGLONG>(offset), static_cast<LONG>(n),
                         static_cast<BYTE*>(buffer)) != S_OK)
      return -1;
    return static_cast<int64_t>(n);
  };
  audio::WaveFileLayout layout;
  switch (layout.Parse(read, length)) {
    case audio::WaveParseResult::kOk:
      break;
    case audio::WaveParseResult::kNotWave:
      return VFW_E_UNKNOWN_FILE_TYPE;
    // Covers a missing format, missing data and read errors alike.
    default:
      return VFW_E_INVALID_FILE_FORMAT;
  }
  if (std::unique_ptr<audio::WaveDecoder> decoder = audio::WaveDecoder::Create(
          layout.format().data(), layout.format().size())) {
    // Without a decoder the count stays as Parse left it: 1 for PCM, or 0 to time by the byte
    // rate.
    layout.set_frames_per_block(decoder->samples_per_block());
  }
  // Nothing to time the data by.
  if (layout.Duration() <= 0 &&
      layout.data_length() >= static_cast<uint64_t>(layout.block_align()))
    return VFW_E_INVALID_FILE_FORMAT;
  HRESULT hr = S_OK;
  // The pin adds itself to the base class's stream list, which is why the pointer is not kept
  // here.
  new WaveParserOutputPin(this, reader, layout, OutputType(layout), &hr);
  return hr;
}

void WaveParser::OnInputDisconnected() {
  CAutoLock lock(pStateLock());
  while (!m_paStreams.empty()) {
    auto* pin = static_cast<WaveParserOutputPin*>(m_paStreams.back());
    if (IPin* peer = pin->GetConnected()) {
      // Each end holds its own connection state, so both must be told.
      peer->Disconnect();
      pin->Disconnect();
    }
    // Only takes the pin off the list without deleting it, so retired_ can become its owner.
    RemovePin(pin);
    retired_.emplace_back(pin);
  }
}

}  // namespace dshow
}  // namespace platform
