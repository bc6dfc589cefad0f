// A playback chain for splitter tests: source filter over a path, the
// splitter under test, an optional decoder per output pin, and a recording
// renderer, in a graph without a clock.

#ifndef KESTREL_MEDIA_SPLITTER_CHAIN_TEST_UTIL_H_
#define KESTREL_MEDIA_SPLITTER_CHAIN_TEST_UTIL_H_

#include <stdint.h>

#include <functional>
#include <string>
#include <vector>

#include "dshow_filters/test_filters.h"
#include "platform/dshow/dshow.h"

class SplitterChain {
 public:
  using Factory = IUnknown* (*)(IUnknown* outer, HRESULT* result);
  // Makes the filter between the splitter's pin and the recorder; null
  // connects the pin to the recorder directly.
  using DecoderMaker = std::function<IBaseFilter*()>;

  SplitterChain(const std::wstring& path,
                Factory splitter,
                DecoderMaker decoder = nullptr);
  ~SplitterChain();
  SplitterChain(const SplitterChain&) = delete;
  SplitterChain& operator=(const SplitterChain&) = delete;

  // Connects the source to the splitter and the splitter's output pin
  // `pin` (0 for the first) through the decoder to the recorder. The
  // splitter's connection result, or the first failure after it.
  HRESULT Connect(int pin = 0);
  // Runs to the end; the bytes the recorder got after its last new
  // segment. Empty when the graph did not complete.
  std::vector<uint8_t> PlayToEnd();

  IBaseFilter* splitter() const { return splitter_; }
  IMediaSeeking* Seeking();
  dshow_test::TestGraph& graph() { return graph_; }
  dshow_test::RecordingRenderer* recorder() { return recorder_; }

 private:
  dshow_test::TestGraph graph_;
  HRESULT create_result_ = E_FAIL;
  IBaseFilter* source_ = nullptr;
  IBaseFilter* splitter_ = nullptr;
  DecoderMaker make_decoder_;
  std::vector<IBaseFilter*> decoders_;
  dshow_test::RecordingRenderer* recorder_ = nullptr;
  IMediaSeeking* seeking_ = nullptr;
};

// Runs a shell command quietly; true when it succeeded.
bool RunQuietly(const std::string& command);

// The output pins of `filter` in order (not referenced).
std::vector<IPin*> OutputPins(IBaseFilter* filter);

#endif  // KESTREL_MEDIA_SPLITTER_CHAIN_TEST_UTIL_H_
