// Test stand-ins for graphs of the core's media filters: a renderer that
// records everything reaching it (samples with their bytes and times, flushes,
// segments, end of stream), optionally slow, and a filter graph manager
// without a clock, so streams run as fast as the filters allow.

#ifndef KESTREL_MEDIA_SAMPLE_RECORDER_TEST_UTIL_H_
#define KESTREL_MEDIA_SAMPLE_RECORDER_TEST_UTIL_H_

#include <stdint.h>

#include <atomic>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <vector>

#include "kestrel/foundation/com_ptr.h"
#include "platform/dshow/baseclasses.h"

class SampleRecorder : public CBaseRenderer {
 public:
  struct Event {
    enum Kind { kSample, kNewSegment, kBeginFlush, kEndFlush, kEndOfStream };
    Kind kind;
    bool has_time = false;
    REFERENCE_TIME start = 0;  // Sample times, or the segment.
    REFERENCE_TIME stop = 0;
    bool discontinuity = false;
    std::vector<uint8_t> bytes;
  };

  // Accepts any audio type. With one reference.
  static SampleRecorder* Create();

  HRESULT CheckMediaType(const CMediaType* type) override;
  HRESULT DoRenderSample(IMediaSample* sample) override;
  HRESULT EndOfStream() override;
  HRESULT BeginFlush() override;
  HRESULT EndFlush() override;
  HRESULT NewSegment(REFERENCE_TIME start,
                     REFERENCE_TIME stop,
                     double rate) override;

  // Each rendered sample takes this long.
  void set_render_delay_ms(int ms) { delay_ms_ = ms; }

  std::vector<Event> Events();
  int Count(Event::Kind kind);
  // The bytes of every sample since the last flush.
  std::vector<uint8_t> Bytes();
  bool WaitFor(const std::function<bool(const std::vector<Event>&)>& done,
               DWORD timeout_ms = 120000);
  bool WaitForCount(Event::Kind kind, int count, DWORD timeout_ms = 120000);
  IPin* InputPin() { return GetPin(0); }

 private:
  SampleRecorder();
  void Record(Event event);

  std::atomic<int> delay_ms_{0};
  std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<Event> events_;
};

// A filter graph manager with no reference clock.
class TestGraph {
 public:
  TestGraph();
  ~TestGraph();

  bool ok() const { return graph_ != nullptr; }
  HRESULT Add(IBaseFilter* filter, const wchar_t* name);
  HRESULT Connect(IPin* out, IPin* in);
  HRESULT Run();
  HRESULT Pause();
  HRESULT Stop();
  // Seeks through the graph to |position| (absolute, 100 ns).
  HRESULT Seek(LONGLONG position);
  // Waits for EC_COMPLETE; false on time-out or an error event.
  bool WaitForCompletion(DWORD timeout_ms = 120000);
  IGraphBuilder* graph() { return graph_.get(); }

 private:
  ComPtr<IGraphBuilder> graph_;
  ComPtr<IMediaControl> control_;
  ComPtr<IMediaEventEx> events_;
  ComPtr<IMediaSeeking> seeking_;
};

// The first pin of |filter| in |direction| (not referenced).
IPin* FindPin(IBaseFilter* filter, PIN_DIRECTION direction);

#endif  // KESTREL_MEDIA_SAMPLE_RECORDER_TEST_UTIL_H_
