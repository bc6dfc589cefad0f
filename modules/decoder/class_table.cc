/*
 * Finds the class behind a CLSID and wraps it in a new class object. The lookup goes through the
 * splitter rows, then the decoder rows, then the engines listed here, and yields a creation
 * function and a row pointer. The ClassFactory made from the two passes the row back to that
 * function on each CreateInstance.
 */
#include "modules/decoder/class_table.h"

#include "kestrel/encoder_interfaces.h"
#include "modules/decoder/audio_decoder_filter.h"
#include "modules/decoder/class_factory.h"
#include "modules/decoder/demux_splitter.h"
#include "modules/decoder/format_rows.h"
#include "modules/decoder/m4a_encoder_engine.h"
#include "modules/decoder/midi_splitter.h"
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
    // The row alone does not name a function: its kind picks one from the table.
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
  // Engines have no row, so their creation functions are handed null.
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

HRESULT GetClassObject(REFCLSID clsid, REFIID iid, void** out) {
  if (!out)
    return E_POINTER;
  *out = nullptr;
  CreateObjectFunction create = nullptr;
  const void* row = nullptr;
  if (!FindClass(clsid, &create, &row))
    return CLASS_E_CLASSNOTAVAILABLE;
  ClassFactory* factory = new ClassFactory(create, row);
  // The count starts at zero, so this reference keeps the factory alive through QueryInterface. On
  // success the caller's reference outlasts the Release; on a refused |iid| the Release deletes
  // the factory.
  factory->AddRef();
  const HRESULT hr = factory->QueryInterface(iid, out);
  factory->Release();
  return hr;
}

}  // namespace codec_module
