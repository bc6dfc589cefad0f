// The WAVE parser (CLSID_WAVEParser): pulls a RIFF/WAVE file through the
// IAsyncReader of its input pin ("input pin") and pushes its sample data
// from one output pin ("output"), made when the input connects: PCM and
// float as they lie in the file, compressed formats (A-law, µ-law, ADPCM,
// ...) as whole blocks with the file's format block for a decoder. The
// output pin seeks (IMediaSeeking, media time) in block-align steps.

#ifndef PLATFORM_DSHOW_WAVE_WAVE_PARSER_H_
#define PLATFORM_DSHOW_WAVE_WAVE_PARSER_H_

#include <memory>
#include <vector>

#include "platform/dshow/baseclasses.h"
#include "platform/dshow/wave/wave_file_layout.h"

namespace platform {
namespace dshow {

class WaveParserInputPin;
class WaveParserOutputPin;

class WaveParser final : public CSource {
 public:
  // The class table's creation function.
  static HRESULT Create(IUnknown* outer, REFIID iid, void** object);

  // The input pin first, then the output pin once there is one.
  int GetPinCount() override;
  CBasePin* GetPin(int n) override;

  // From the input pin: reads the file's layout and makes the output pin.
  // VFW_E_UNKNOWN_FILE_TYPE for a file that is not RIFF/WAVE,
  // VFW_E_INVALID_FILE_FORMAT for one without usable format or data.
  HRESULT OnInputConnected(IAsyncReader* reader);
  // Drops the output pin (disconnecting it first).
  void OnInputDisconnected();

 private:
  explicit WaveParser(LPUNKNOWN outer);
  ~WaveParser() override;

  std::unique_ptr<WaveParserInputPin> input_;
  // Pins dropped by a disconnection stay alive with the filter, since a
  // caller may still hold one.
  std::vector<std::unique_ptr<WaveParserOutputPin>> retired_;
};

}  // namespace dshow
}  // namespace platform

#endif  // PLATFORM_DSHOW_WAVE_WAVE_PARSER_H_
