// Test helpers for recordings: little-endian fields of a written file, a
// listener that keeps the events it receives, and 16-bit PCM.

#ifndef KESTREL_ENGINE_ENCODERS_RECORDING_TEST_UTIL_H_
#define KESTREL_ENGINE_ENCODERS_RECORDING_TEST_UTIL_H_

#include <stdint.h>
#include <stdlib.h>
#include <string.h>

#include <string>
#include <vector>

#include "base/utf_string_conversions.h"
#include "kestrel/encoder_interfaces.h"

inline uint32_t Le32(const std::vector<uint8_t>& b, size_t at) {
  return b[at] | b[at + 1] << 8 | b[at + 2] << 16 |
         static_cast<uint32_t>(b[at + 3]) << 24;
}

inline uint16_t Le16(const std::vector<uint8_t>& b, size_t at) {
  return static_cast<uint16_t>(b[at] | b[at + 1] << 8);
}

// 16-bit PCM whose samples count up from |first| (distinct, easy to check).
inline std::vector<uint8_t> RampPcm(int samples, int first = 1) {
  std::vector<uint8_t> pcm;
  for (int i = 0; i < samples; ++i) {
    const int16_t v = static_cast<int16_t>(first + i);
    pcm.push_back(static_cast<uint8_t>(v));
    pcm.push_back(static_cast<uint8_t>(v >> 8));
  }
  return pcm;
}

class RecordingListener : public IRecordingListener {
 public:
  struct Event {
    int key;
    int64_t time;
    bool done;
  };

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID, void** out) override {
    *out = nullptr;
    return E_NOINTERFACE;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return ++refs_; }
  ULONG STDMETHODCALLTYPE Release() override { return --refs_; }
  HRESULT STDMETHODCALLTYPE OnEvent(IAsyncEvent* event) override {
    Event e = {};
    event->GetKey(&e.key);
    event->GetTime(&e.time);
    e.done = event->IsDone() == S_OK;
    events.push_back(e);
    return S_OK;
  }

  ULONG refs() const { return refs_; }
  std::vector<Event> events;

 private:
  ULONG refs_ = 0;
};

#endif  // KESTREL_ENGINE_ENCODERS_RECORDING_TEST_UTIL_H_
