// The format blocks a splitter hands the player's decoding filters, and a
// first packet in that format: the MPEG audio decoder, the Vorbis decoder
// and the signal processing filter, each connected as the player connects
// it (its input to the splitter, its output to a renderer), then paused,
// run and fed.
//
// Input: the filter (byte 0), the media type (byte 1, among the types that
// filter takes), the format block's length (16-bit little-endian), the
// block, then packets, each a 16-bit little-endian length and its bytes (a
// Vorbis stream without headers in its format block brings them this way).

#include <stddef.h>
#include <stdint.h>
#include <string.h>

#include <vector>

#include "kestrel/engine/asp/asp_manager.h"
#include "kestrel/engine/asp/audio_signal_processing_filter.h"
#include "kestrel/engine/modules/engine_test_util.h"
#include "kestrel/foundation/fake_media_sample.h"
#include "kestrel/media/mp3_decoder_filter.h"
#include "kestrel/media/stub_output_pin_test_util.h"
#include "kestrel/media/vorbis_decode_filter.h"
#include "platform/dshow/baseclasses.h"

namespace {

DEFINE_GUID(kOggPacketStream,
            0x60891713,
            0xC24F,
            0x4767,
            0xB6,
            0xC9,
            0x6C,
            0xA0,
            0x5B,
            0x33,
            0x38,
            0xFC);
DEFINE_GUID(kOggIdentification,
            0x95388704,
            0x162C,
            0x42A9,
            0x81,
            0x49,
            0xC3,
            0x57,
            0x7C,
            0x12,
            0xAA,
            0xF9);
DEFINE_GUID(kVorbisSubtype,
            0xCDDCA2D5,
            0x6D75,
            0x4F98,
            0x84,
            0x0E,
            0x73,
            0x7B,
            0xED,
            0xD5,
            0xC6,
            0x3B);
DEFINE_GUID(kVorbisFormat,
            0x6BDDFA7E,
            0x9F22,
            0x46A9,
            0xAB,
            0x5E,
            0x88,
            0x4E,
            0xFF,
            0x29,
            0x4D,
            0x9F);
DEFINE_GUID(kVorbis2Subtype,
            0x8D2FD10B,
            0x5841,
            0x4A6B,
            0x89,
            0x05,
            0x58,
            0x8F,
            0xEC,
            0x1A,
            0xDE,
            0xD9);
DEFINE_GUID(kVorbis2Format,
            0xB36E107F,
            0xA938,
            0x4387,
            0x93,
            0xC7,
            0x55,
            0xE9,
            0x66,
            0x75,
            0x74,
            0x73);

GUID WaveSubtype(DWORD tag) {
  GUID guid = MEDIASUBTYPE_PCM;
  guid.Data1 = tag;
  return guid;
}

struct TypeChoice {
  GUID major;
  GUID sub;
  GUID format;
};

// Takes every audio type and renders nothing.
class Sink : public CBaseRenderer {
 public:
  explicit Sink(HRESULT* hr) : CBaseRenderer(GUID_NULL, L"Sink", nullptr, hr) {}
  HRESULT CheckMediaType(const CMediaType* type) override {
    return IsEqualGUID(*type->Type(), MEDIATYPE_Audio) ? S_OK : E_FAIL;
  }
  HRESULT DoRenderSample(IMediaSample*) override { return S_OK; }
};

IBaseFilter* MakeFilter(uint8_t choice, ASPManager* manager) {
  HRESULT hr = S_OK;
  IUnknown* object = nullptr;
  if (choice == 0) {
    object = CreateMP3DecoderFilter(nullptr, &hr);
  } else if (choice == 1) {
    object = CreateVorbisDecodeFilter(nullptr, &hr);
  } else {
    auto* filter = new AudioSignalProcessingFilter(manager, &hr);
    object = static_cast<IBaseFilter*>(filter);
  }
  IBaseFilter* filter = nullptr;
  if (object)
    object->QueryInterface(IID_IBaseFilter, reinterpret_cast<void**>(&filter));
  return filter;
}

IPin* PinOf(IBaseFilter* filter, PIN_DIRECTION direction) {
  IEnumPins* pins = nullptr;
  IPin* found = nullptr;
  if (FAILED(filter->EnumPins(&pins)))
    return nullptr;
  IPin* pin = nullptr;
  while (!found && pins->Next(1, &pin, nullptr) == S_OK) {
    PIN_DIRECTION its = PINDIR_INPUT;
    pin->QueryDirection(&its);
    if (its == direction)
      found = pin;
    else
      pin->Release();
  }
  pins->Release();
  return found;
}

// A connected chain plays: what both connections accepted must pause, run
// and take packets, else the player would stand still on it.
void Play(IBaseFilter* filter,
          Sink* sink,
          IPin* input,
          const uint8_t* packets,
          size_t size) {
  if (FAILED(filter->Pause()) || FAILED(sink->Pause()))
    __builtin_trap();
  if (FAILED(sink->Run(0)) || FAILED(filter->Run(0)))
    __builtin_trap();
  IMemInputPin* memory = nullptr;
  input->QueryInterface(IID_IMemInputPin, reinterpret_cast<void**>(&memory));
  size_t at = 0;
  // Bounds the work of an input of many tiny packets.
  for (int n = 0; memory && n < 64 && size - at >= 2; ++n) {
    const size_t length = packets[at] | (packets[at + 1] << 8);
    at += 2;
    if (length > size - at)
      break;
    FakeMediaSample sample(
        std::vector<uint8_t>(packets + at, packets + at + length));
    at += length;
    REFERENCE_TIME start = n * 1000000, stop = (n + 1) * 1000000;
    sample.SetTime(&start, &stop);
    sample.SetDiscontinuity(n == 0);
    memory->Receive(&sample);
  }
  if (memory)
    memory->Release();
  input->EndOfStream();
  filter->Stop();
  sink->Stop();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static ScopedLibraryActivation* library = new ScopedLibraryActivation;
  static ASPManager* manager = [] {
    ASPManager* made = new ASPManager;
    made->AddRef();
    return made;
  }();
  (void)library;
  if (size < 4)
    return 0;
  static const std::vector<TypeChoice> kTypes[3] = {
      {{MEDIATYPE_Audio, WaveSubtype(0x55), FORMAT_WaveFormatEx},
       {MEDIATYPE_Audio, WaveSubtype(0x50), FORMAT_WaveFormatEx},
       {MEDIATYPE_Audio, MEDIASUBTYPE_PCM, FORMAT_WaveFormatEx}},
      {{kOggPacketStream, GUID_NULL, kOggIdentification},
       {MEDIATYPE_Audio, kVorbisSubtype, kVorbisFormat},
       {MEDIATYPE_Audio, kVorbis2Subtype, kVorbis2Format}},
      {{MEDIATYPE_Audio, MEDIASUBTYPE_PCM, FORMAT_WaveFormatEx},
       {MEDIATYPE_Audio, MEDIASUBTYPE_IEEE_FLOAT, FORMAT_WaveFormatEx},
       {MEDIATYPE_Audio, MEDIASUBTYPE_PCM, GUID_NULL}}};
  const uint8_t which = data[0] % 3;
  const TypeChoice& choice = kTypes[which][data[1] % 3];
  const size_t format_size = data[2] | (data[3] << 8);
  if (format_size > size - 4)
    return 0;
  const uint8_t* format = data + 4;
  const uint8_t* packet = format + format_size;
  const size_t packet_size = size - 4 - format_size;

  CMediaType type(&choice.major);
  type.SetSubtype(&choice.sub);
  type.SetFormatType(&choice.format);
  if (format_size)
    type.SetFormat(format, static_cast<ULONG>(format_size));

  IBaseFilter* filter = MakeFilter(which, manager);
  if (!filter)
    __builtin_trap();
  HRESULT hr = S_OK;
  Sink* sink = new Sink(&hr);
  sink->NonDelegatingAddRef();
  StubOutputPin upstream;
  IPin* input = PinOf(filter, PINDIR_INPUT);
  IPin* output = PinOf(filter, PINDIR_OUTPUT);
  IPin* sink_input = sink->GetPin(0);
  if (input && output &&
      SUCCEEDED(input->ReceiveConnection(&upstream, &type)) &&
      SUCCEEDED(output->Connect(sink_input, nullptr))) {
    Play(filter, sink, input, packet, packet_size);
  }
  if (output) {
    output->Disconnect();
    sink_input->Disconnect();
    output->Release();
  }
  if (input) {
    input->Disconnect();
    input->Release();
  }
  sink->NonDelegatingRelease();
  filter->Release();
  return 0;
}
