/*
 * Turns rows of a preference list into filters, one per Next call. Table lists walk a static array
 * and create each row through CreateCandidateFilter, while the signal processing and renderer
 * lists compute their rows. They share the cursor of the base class, which moves on before a row
 * is created, so a failing row is not met again until Reset.
 */
#include "kestrel/engine/graph/filter_candidates.h"

#include <algorithm>
#include <string>

#include "kestrel/codec_module.h"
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
DEFINE_GUID(CLSID_WaveParserFilter, 0xD51BD5A2, 0x7548, 0x11CF, 0xA5, 0x20, 0x00, 0x80, 0xC7, 0x7E, 0xF5, 0x8A);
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

// Position matters beyond preference. The WAVE splitter is at index 6, so passing over the module
// rows ahead of it skips indexes 2 to 5 and still offers the two built-in splitters at 0 and 1.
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
  // A factory takes precedence; the class id and module are looked at only when the row has none.
  if (row.factory) {
    HRESULT hr = S_OK;
    IUnknown* object = row.factory(nullptr, &hr);
    if (!object)
      return FAILED(hr) ? hr : E_OUTOFMEMORY;
    // The factory's object comes without a reference, so this one keeps it alive. On failure its
    // release destroys the object; on success the reference from QueryInterface outlives it.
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
  // Any failure leads to the second attempt, not just a missing file, and the caller then sees the
  // second result.
  if (FAILED(hr))
    hr = LoadFilterFromModule(row.module, *row.clsid, out);
  return hr;
}

FilterCandidates::FilterCandidates() = default;
FilterCandidates::~FilterCandidates() = default;

void FilterCandidates::Reset() {
  // Only the cursor goes back. A request made with PassOverModuleRowsAheadOf stays in force for
  // the next round.
  cursor_ = 0;
}

TableFilterCandidates::TableFilterCandidates(const FilterCandidateRow* rows,
                                             size_t count)
    : rows_(rows), count_(static_cast<int>(count)) {}

HRESULT TableFilterCandidates::Next(IBaseFilter** out) {
  // Stops at a built-in row even below the limit, so such rows are still offered. With a limit of
  // 6 in the splitter table, a cursor at 2 moves straight to 6.
  while (cursor_ < pass_over_until_ && cursor_ < count_ &&
         rows_[cursor_].module) {
    ++cursor_;
  }
  if (!out || cursor_ >= count_)
    return S_FALSE;
  return CreateCandidateFilter(rows_[cursor_++], out);
}

void TableFilterCandidates::PassOverModuleRowsAheadOf(FilterFactory factory) {
  // Cleared first, so a null or unlisted factory leaves no row passed over. The null test in the
  // loop is needed because module rows have a null factory and would otherwise match.
  pass_over_until_ = 0;
  for (int i = 0; factory && i < count_; ++i) {
    if (rows_[i].factory == factory) {
      pass_over_until_ = i;
      break;
    }
  }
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
  // Advanced before the manager is checked, so a failure uses up the single row and the next call
  // ends the list.
  ++cursor_;
  // Without a manager the filter would have nothing to feed: the row fails
  // and the chain goes on without it.
  if (!manager_)
    return E_POINTER;
  HRESULT hr = S_OK;
  // The constructor reports failure through hr. No reference has been handed out by then, so the
  // object is deleted directly; on success the query below gives the caller its reference.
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
  // An empty list is treated as having one device, so index 0 remains a valid choice.
  if (selected < 0 || selected >= std::max(count, 1))
    selected = 0;
  if (cursor == 0)
    return selected;
  // Devices up to the selected one shift by one place, since the selected one was taken at cursor
  // 0. With 2 selected of 4, cursors 1, 2 and 3 give 0, 1 and 3, so each device comes up once.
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
    // The next call goes on at cursor 1, which maps to device 1 when the selection is 0 or
    // negative, so the default device is not tried twice.
    ++cursor_;
    return AudioDeviceList::CreateDefaultRenderer(out) ? S_OK : E_FAIL;
  }
  const AudioDeviceList* devices =
      devices_ ? devices_ : AudioDeviceList::GetInstance();
  const int count = devices->count();
  // The lower bound of one keeps a row even when no device is listed; index 0 is then passed to
  // CreateRenderer.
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
