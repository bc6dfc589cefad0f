// The exports the core looks up in the codec module: the class objects of
// its splitters, decoders and recording engines, the unload answer and the
// media-info query.

#include "kestrel/encoder_interfaces.h"
#include "modules/decoder/audio_decoder_filter.h"
#include "modules/decoder/class_factory.h"
#include "modules/decoder/demux_splitter.h"
#include "modules/decoder/format_rows.h"
#include "modules/decoder/m4a_encoder_engine.h"
#include "modules/decoder/media_info_query.h"
#include "modules/decoder/midi_splitter.h"
#include "modules/decoder/module_lifetime.h"
#include "modules/decoder/mp3_encoder_engine.h"

namespace codec_module {

namespace {

// The creation function of a splitter row, by its kind.
struct SplitterKindRow {
  SplitterKind kind;
  CreateObjectFunction create;
};
const SplitterKindRow kSplitterKinds[] = {
    {SplitterKind::kDemuxer, &DemuxSplitter::Create},
    {SplitterKind::kMidi, &MidiSplitter::Create},
};

struct EngineRow {
  GUID clsid;
  CreateObjectFunction create;
};
const EngineRow kEngines[] = {
    {CLSID_MP3EncoderEngine, &Mp3EncoderEngine::Create},
    {CLSID_M4AEncoderEngine, &M4aEncoderEngine::Create},
};

// The class's creation function and the row it is handed; false when the
// module does not serve the class.
bool FindClass(REFCLSID clsid, CreateObjectFunction* create, const void** row) {
  if (const SplitterRow* splitter = FindSplitterRow(clsid)) {
    for (const SplitterKindRow& kind : kSplitterKinds) {
      if (kind.kind == splitter->kind) {
        *create = kind.create;
        *row = splitter;
        return true;
      }
    }
  }
  if (const DecoderRow* decoder = FindDecoderRow(clsid)) {
    *create = &AudioDecoderFilter::Create;
    *row = decoder;
    return true;
  }
  for (const EngineRow& engine : kEngines) {
    if (IsEqualCLSID(engine.clsid, clsid)) {
      *create = engine.create;
      *row = nullptr;
      return true;
    }
  }
  return false;
}

}  // namespace

}  // namespace codec_module

extern "C" PLATFORM_EXPORT HRESULT STDAPICALLTYPE
DllGetClassObject(REFCLSID clsid, REFIID iid, void** out) {
  if (!out)
    return E_POINTER;
  *out = nullptr;
  codec_module::CreateObjectFunction create = nullptr;
  const void* row = nullptr;
  if (!codec_module::FindClass(clsid, &create, &row))
    return CLASS_E_CLASSNOTAVAILABLE;
  codec_module::ClassFactory* factory =
      new codec_module::ClassFactory(create, row);
  factory->AddRef();
  const HRESULT hr = factory->QueryInterface(iid, out);
  factory->Release();
  return hr;
}

extern "C" PLATFORM_EXPORT HRESULT STDAPICALLTYPE DllCanUnloadNow() {
  return codec_module::CanUnloadModule();
}

extern "C" PLATFORM_EXPORT bool STDAPICALLTYPE
QueryMediaInfo(ISourceStream* source,
               bool detection,
               int64_t* duration,
               INT* bitrate,
               GUID* subtype,
               INT* tracks,
               INT* sample_rate,
               INT* channels,
               INT* bits_per_sample,
               INT* data_offset,
               INT* data_length) {
  return codec_module::QueryMediaInfo(
      source, detection, duration, bitrate, subtype, tracks, sample_rate,
      channels, bits_per_sample, data_offset, data_length);
}
