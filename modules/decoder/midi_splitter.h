// The MIDI row's splitter: recognises a standard MIDI file (bare, or in a
// RIFF RMID wrapper) and hands the source's reader on through its one
// output pin, whose media type is MIDI, so the core connects the system's
// MIDI renderer, which reads, times and synthesises the file itself.

#ifndef MODULES_DECODER_MIDI_SPLITTER_H_
#define MODULES_DECODER_MIDI_SPLITTER_H_

#include <memory>

#include "modules/decoder/byte_source.h"
#include "modules/decoder/module_lifetime.h"
#include "modules/decoder/splitter_input_pin.h"
#include "platform/dshow/baseclasses.h"

namespace codec_module {

// True when |source| starts a MIDI file whose header a player can use.
bool IsMidiFile(ByteSource* source);

class MidiSplitter final : public CBaseFilter,
                           public SplitterInputPin::Owner,
                           private ModuleObject {
 public:
  static HRESULT Create(const void* row,
                        IUnknown* outer,
                        REFIID iid,
                        void** out);

  int GetPinCount() override;
  CBasePin* GetPin(int n) override;

  HRESULT OnInputConnected(IPin* peer, IAsyncReader* reader) override;
  void OnInputDisconnected() override;

 private:
  class OutputPin;

  MidiSplitter(REFCLSID clsid, const wchar_t* name, IUnknown* outer);
  ~MidiSplitter() override;

  CCritSec filter_lock_;
  std::unique_ptr<SplitterInputPin> input_;
  std::unique_ptr<OutputPin> output_;
  IAsyncReader* reader_ = nullptr;  // Referenced while connected.
};

}  // namespace codec_module

#endif  // MODULES_DECODER_MIDI_SPLITTER_H_
