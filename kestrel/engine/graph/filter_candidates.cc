#include "kestrel/engine/graph/filter_candidates.h"

#include <algorithm>
#include <string>

#include "kestrel/engine/asp/asp_manager.h"
#include "kestrel/engine/asp/audio_signal_processing_filter.h"
#include "kestrel/engine/modules/filter_module_loader.h"
#include "kestrel/foundation/audio_device_list.h"
#include "kestrel/foundation/com_ptr.h"
#include "kestrel/foundation/global_player_config.h"
#include "kestrel/media/matroska_splitter.h"
#include "kestrel/media/mp3_decoder_filter.h"
#include "kestrel/media/mpeg123_splitter.h"
#include "kestrel/media/vorbis_decode_filter.h"
#include "kestrel/media/wave_splitter.h"

namespace {

// clang-format off
DEFINE_GUID(CLSID_DecoderSplitter1, 0xC35E5024, 0x16AF, 0x48C0, 0xA6, 0xB1, 0xA4, 0xAC, 0x0A, 0x12, 0x8B, 0xA9);
DEFINE_GUID(CLSID_DecoderSplitter2, 0xC5DCD889, 0xE8F9, 0x4B11, 0xBB, 0xC5, 0xA0, 0xE7, 0xB0, 0xAF, 0x55, 0x6C);
DEFINE_GUID(CLSID_DecoderSplitter3, 0x51EDA091, 0x9B70, 0x46D2, 0x9E, 0x9B, 0xE5, 0x52, 0x05, 0x25, 0xD2, 0x49);
DEFINE_GUID(CLSID_DecoderSplitter4, 0x7BF2EC6A, 0xD60C, 0x4B4D, 0xBD, 0xED, 0x61, 0x5D, 0x4E, 0xF5, 0x7A, 0xF5);
DEFINE_GUID(CLSID_DecoderSplitter5, 0xD0F0AAB1, 0x5A81, 0x4FEC, 0x82, 0xFA, 0xC9, 0x92, 0xAA, 0x96, 0x83, 0x89);
DEFINE_GUID(CLSID_DecoderSplitter6, 0x6325605F, 0xFBF3, 0x4F2B, 0xA8, 0x07, 0x55, 0xC8, 0x9B, 0xFE, 0xF8, 0x58);
DEFINE_GUID(CLSID_DecoderSplitter7, 0x90267EA3, 0x67B6, 0x48DA, 0xAA, 0x23, 0x1A, 0x5B, 0x47, 0xCE, 0xAE, 0xC3);
DEFINE_GUID(CLSID_DecoderSplitter8, 0x449B3CD2, 0x87F3, 0x4684, 0xA9, 0x3B, 0x53, 0xF4, 0xFC, 0xE5, 0x13, 0x62);
DEFINE_GUID(CLSID_DecoderSplitter9, 0x9EE6BBB3, 0x64E2, 0x4DAC, 0x88, 0xEF, 0x93, 0x0F, 0xB0, 0xAE, 0x50, 0x7D);
DEFINE_GUID(CLSID_DecoderSplitter10, 0x1958BA29, 0xEB56, 0x4EAD, 0xB8, 0xBF, 0x0C, 0x26, 0x9B, 0xC0, 0xA0, 0xBA);
DEFINE_GUID(CLSID_WaveParserFilter, 0xD51BD5A2, 0x7548, 0x11CF, 0xA5, 0x20, 0x00, 0x80, 0xC7, 0x7E, 0xF5, 0x8A);

DEFINE_GUID(CLSID_DecoderAudio1, 0x10136B34, 0x0057, 0x4838, 0xB7, 0x42, 0x9D, 0x30, 0xB4, 0xA7, 0x4A, 0x10);
DEFINE_GUID(CLSID_DecoderAudio2, 0x725321B5, 0x41B6, 0x4F6E, 0x8F, 0x85, 0x54, 0xF5, 0x23, 0xDA, 0x57, 0x66);
DEFINE_GUID(CLSID_DecoderAudio3, 0x88A9F1EA, 0x504E, 0x458E, 0xA3, 0x4A, 0x3C, 0xC4, 0x6A, 0x66, 0x13, 0x52);
DEFINE_GUID(CLSID_DecoderAudio4, 0xADC27168, 0xB846, 0x4BCB, 0xAE, 0xCD, 0x2A, 0x3B, 0x36, 0xC7, 0xE8, 0xD5);
DEFINE_GUID(CLSID_DecoderAudio5, 0xE9D48F16, 0x74C3, 0x4FE5, 0x83, 0x74, 0xCF, 0x9A, 0xD3, 0xA0, 0xC6, 0x1F);
DEFINE_GUID(CLSID_DecoderAudio6, 0xB32F557F, 0x8EB4, 0x45EC, 0x9B, 0xD4, 0xCF, 0x79, 0x60, 0x7B, 0x42, 0x1D);
DEFINE_GUID(CLSID_AcmWrapperFilter, 0x6A08CF80, 0x0E18, 0x11CF, 0xA2, 0x4D, 0x00, 0x20, 0xAF, 0xD7, 0x97, 0x67);

DEFINE_GUID(CLSID_OutsideVideoDecoder, 0x008BAC12, 0xFBAF, 0x497B, 0x96, 0x70, 0xBC, 0x6F, 0x6F, 0xBA, 0xE2, 0xC4);
// clang-format on

const wchar_t kCodecModule[] = L"decoder.dll";
const wchar_t kSystemFilterModule[] = L"quartz.dll";
const wchar_t kVideoDecoderModule[] = L"MPCVideoDec.ax";

const FilterFactory kMPEG123SplitterFactory = &CreateMPEG123Splitter;
const FilterFactory kMatroskaSplitterFactory = &CreateMatroskaSplitter;
const FilterFactory kWaveSplitterFactory = &CreateWaveSplitter;
const FilterFactory kMP3DecoderFactory = &CreateMP3DecoderFilter;
const FilterFactory kVorbisDecoderFactory = &CreateVorbisDecodeFilter;

const FilterCandidateRow kSplitterRows[] = {
    {kMPEG123SplitterFactory, nullptr, nullptr},
    {kMatroskaSplitterFactory, nullptr, nullptr},
    {nullptr, &CLSID_DecoderSplitter1, kCodecModule},
    {nullptr, &CLSID_DecoderSplitter2, kCodecModule},
    {nullptr, &CLSID_DecoderSplitter3, kCodecModule},
    {nullptr, &CLSID_DecoderSplitter4, kCodecModule},
    {kWaveSplitterFactory, nullptr, nullptr},
    {nullptr, &CLSID_DecoderSplitter5, kCodecModule},
    {nullptr, &CLSID_DecoderSplitter6, kCodecModule},
    {nullptr, &CLSID_DecoderSplitter7, kCodecModule},
    {nullptr, &CLSID_DecoderSplitter8, kCodecModule},
    {nullptr, &CLSID_DecoderSplitter9, kCodecModule},
    {nullptr, &CLSID_DecoderSplitter10, kCodecModule},
    {nullptr, &CLSID_WaveParserFilter, kSystemFilterModule},
};

const FilterCandidateRow kAudioDecoderRows[] = {
    {kMP3DecoderFactory, nullptr, nullptr},
    {kVorbisDecoderFactory, nullptr, nullptr},
    {nullptr, &CLSID_DecoderAudio1, kCodecModule},
    {nullptr, &CLSID_DecoderAudio2, kCodecModule},
    {nullptr, &CLSID_DecoderAudio3, kCodecModule},
    {nullptr, &CLSID_DecoderAudio4, kCodecModule},
    {nullptr, &CLSID_DecoderAudio5, kCodecModule},
    {nullptr, &CLSID_DecoderAudio6, kCodecModule},
    {nullptr, &CLSID_AcmWrapperFilter, kSystemFilterModule},
};

const FilterCandidateRow kVideoDecoderRows[] = {
    {nullptr, &CLSID_OutsideVideoDecoder, kVideoDecoderModule},
};

}  // namespace

HRESULT CreateCandidateFilter(const FilterCandidateRow& row,
                              IBaseFilter** out) {
  if (!out)
    return E_POINTER;
  *out = nullptr;
  if (row.factory) {
    HRESULT hr = S_OK;
    IUnknown* object = row.factory(nullptr, &hr);
    if (!object)
      return FAILED(hr) ? hr : E_OUTOFMEMORY;
    ComPtr<IUnknown> hold(object);
    if (FAILED(hr))
      return hr;
    return object->QueryInterface(IID_IBaseFilter,
                                  reinterpret_cast<void**>(out));
  }
  if (!row.clsid || !row.module)
    return E_UNEXPECTED;
  const std::wstring beside_core =
      GetCoreModuleDirectory() + L"\\" + row.module;
  HRESULT hr = LoadFilterFromModule(beside_core.c_str(), *row.clsid, out);
  if (FAILED(hr))
    hr = LoadFilterFromModule(row.module, *row.clsid, out);
  return hr;
}

FilterCandidates::FilterCandidates() = default;
FilterCandidates::~FilterCandidates() = default;

void FilterCandidates::Reset() {
  cursor_ = 0;
}

TableFilterCandidates::TableFilterCandidates(const FilterCandidateRow* rows,
                                             size_t count)
    : rows_(rows), count_(static_cast<int>(count)) {}

HRESULT TableFilterCandidates::Next(IBaseFilter** out) {
  if (!out || cursor_ >= count_)
    return S_FALSE;
  return CreateCandidateFilter(rows_[cursor_++], out);
}

SplitterCandidates::SplitterCandidates()
    : TableFilterCandidates(kSplitterRows, std::size(kSplitterRows)) {}

AudioDecoderCandidates::AudioDecoderCandidates()
    : TableFilterCandidates(kAudioDecoderRows, std::size(kAudioDecoderRows)) {}

VideoDecoderCandidates::VideoDecoderCandidates()
    : TableFilterCandidates(kVideoDecoderRows, std::size(kVideoDecoderRows)) {}

ASPFilterCandidates::ASPFilterCandidates(ASPManager* manager)
    : manager_(manager) {}

ASPFilterCandidates::~ASPFilterCandidates() = default;

HRESULT ASPFilterCandidates::Next(IBaseFilter** out) {
  if (!out || cursor_ >= 1)
    return S_FALSE;
  ++cursor_;
  // Without a manager the filter would have nothing to feed: the row fails
  // and the chain goes on without it.
  if (!manager_)
    return E_POINTER;
  HRESULT hr = S_OK;
  auto* filter = new AudioSignalProcessingFilter(manager_.get(), &hr);
  if (FAILED(hr)) {
    delete filter;
    return hr;
  }
  return filter->NonDelegatingQueryInterface(IID_IBaseFilter,
                                             reinterpret_cast<void**>(out));
}

AudioRendererCandidates::AudioRendererCandidates()
    : AudioRendererCandidates(nullptr, -1) {}

AudioRendererCandidates::AudioRendererCandidates(const AudioDeviceList* devices,
                                                 int selected)
    : devices_(devices), selected_(selected) {}

// static
int AudioRendererCandidates::DeviceIndexForCursor(int cursor,
                                                  int selected,
                                                  int count) {
  if (selected < 0 || selected >= std::max(count, 1))
    selected = 0;
  if (cursor == 0)
    return selected;
  return selected >= cursor ? cursor - 1 : cursor;
}

HRESULT AudioRendererCandidates::Next(IBaseFilter** out) {
  if (!out)
    return S_FALSE;
  const int selected =
      devices_ ? selected_
               : GlobalPlayerConfig::GetInstance()->selected_audio_device();
  // With no device chosen the system list's first device is tried first,
  // and it is always the default one: the devices are listed (which loads
  // the sound system's configuration) only when that one fails.
  if (!devices_ && cursor_ == 0 && selected <= 0) {
    ++cursor_;
    return AudioDeviceList::CreateDefaultRenderer(out) ? S_OK : E_FAIL;
  }
  const AudioDeviceList* devices =
      devices_ ? devices_ : AudioDeviceList::GetInstance();
  const int count = devices->count();
  if (cursor_ >= std::max(count, 1))
    return S_FALSE;
  const int index = DeviceIndexForCursor(cursor_++, selected, count);
  return devices->CreateRenderer(index, out) ? S_OK : E_FAIL;
}

HRESULT CreateSplitterCandidates(FilterCandidatesPtr* out) {
  *out = new SplitterCandidates;
  return S_OK;
}

HRESULT CreateASPFilterCandidates(ASPManager* manager,
                                  FilterCandidatesPtr* out) {
  *out = new ASPFilterCandidates(manager);
  return S_OK;
}

HRESULT CreateAudioRendererCandidates(FilterCandidatesPtr* out) {
  *out = new AudioRendererCandidates;
  return S_OK;
}
