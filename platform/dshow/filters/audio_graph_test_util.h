// Helpers for tests that play WAVE files through real graphs: WAVE files
// written and read back, and a graph manager wrapper that connects filters by
// hand and waits for events.

#ifndef PLATFORM_DSHOW_FILTERS_AUDIO_GRAPH_TEST_UTIL_H_
#define PLATFORM_DSHOW_FILTERS_AUDIO_GRAPH_TEST_UTIL_H_

#include <stdint.h>

#include <string>
#include <vector>

#include "platform/audio/pcm_format.h"
#include "platform/dshow/dshow.h"
#include "platform/dshow/graph/com_ref.h"

namespace platform {
namespace dshow {
namespace test {

// Writes |data| (PCM of |format|) as a WAVE file.
bool WriteWaveFile(const std::string& path,
                   const audio::PcmFormat& format,
                   const std::vector<uint8_t>& data);
// Reads the format block and data of a WAVE file.
bool ReadWaveFile(const std::string& path,
                  std::vector<uint8_t>* format,
                  std::vector<uint8_t>* data);
// Interleaved 16-bit samples of |bytes|.
std::vector<int16_t> Samples16(const std::vector<uint8_t>& bytes);

// A graph manager with filters added and connected by hand.
class TestGraph {
 public:
  TestGraph();
  ~TestGraph();

  bool ok() const { return static_cast<bool>(graph_); }
  IGraphBuilder* graph() { return graph_.get(); }
  IMediaControl* control() { return control_.get(); }
  IMediaSeeking* seeking() { return seeking_.get(); }
  IMediaEventEx* events() { return events_.get(); }

  HRESULT Add(IBaseFilter* filter, const wchar_t* name);
  // Connects the first output pin of |from| to the first input pin of |to|.
  HRESULT Connect(IBaseFilter* from, IBaseFilter* to);

  // Waits up to |timeout_ms| for an event of |code|; counts every event
  // seen on the way (EventCount).
  bool WaitForEvent(LONG code, DWORD timeout_ms, LONG_PTR* param1 = nullptr);
  // Takes the events that come within |timeout_ms| into the counts.
  void DrainEvents(DWORD timeout_ms);
  int EventCount(LONG code) const;

 private:
  ComRef<IGraphBuilder> graph_;
  ComRef<IMediaControl> control_;
  ComRef<IMediaSeeking> seeking_;
  ComRef<IMediaEventEx> events_;
  std::vector<LONG> seen_;
};

ComRef<IPin> FirstPin(IBaseFilter* filter, PIN_DIRECTION direction);

// Adds a file reader over |path| and the filters of |classes| (made with
// CoCreateInstance) to |graph| and connects them in that order. |filters|
// receives them, the reader first.
HRESULT BuildFileChain(TestGraph* graph,
                       const std::string& path,
                       const std::vector<CLSID>& classes,
                       std::vector<ComRef<IBaseFilter>>* filters);

}  // namespace test
}  // namespace dshow
}  // namespace platform

#endif  // PLATFORM_DSHOW_FILTERS_AUDIO_GRAPH_TEST_UTIL_H_
