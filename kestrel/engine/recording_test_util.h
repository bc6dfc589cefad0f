// Test helpers for recordings: a temporary folder, file reading, a listener
// that keeps the events it receives, and 16-bit PCM.

#ifndef KESTREL_ENGINE_RECORDING_TEST_UTIL_H_
#define KESTREL_ENGINE_RECORDING_TEST_UTIL_H_

#include <stdint.h>
#include <stdlib.h>
#include <string.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "base/utf_string_conversions.h"
#include "kestrel/engine/encoder_interfaces.h"

// Owns a folder that is removed with all its contents on destruction, so files must be read back
// while the object lives.
class ScopedTempFolder {
 public:
  ScopedTempFolder() {
    // A writable array, because mkdtemp replaces the X characters in place with the name it chose.
    char pattern[] = "/tmp/kestrel_recording_XXXXXX";
    path_ = mkdtemp(pattern) ? pattern : "";
  }
  ~ScopedTempFolder() {
    // The path is empty when mkdtemp failed, and then there is nothing to remove.
    if (!path_.empty())
      system(("rm -rf '" + path_ + "'").c_str());
  }
  std::wstring File(const std::wstring& name) const {
    return UTF8ToWide(path_) + L"/" + name;
  }

 private:
  std::string path_;
};

// A file that cannot be opened gives an empty vector, just like an empty file.
inline std::vector<uint8_t> ReadFileBytes(const std::wstring& path) {
  std::ifstream in(WideToUTF8(path), std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in),
                              std::istreambuf_iterator<char>());
}

// The caller makes sure that four bytes exist from |at|. The top byte is made unsigned before its
// shift, as a value of 0x80 or more would otherwise reach the sign bit of an int.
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
    // Low byte first, so the samples 1 and 2 become 01 00 02 00.
    pcm.push_back(static_cast<uint8_t>(v));
    pcm.push_back(static_cast<uint8_t>(v >> 8));
  }
  return pcm;
}

// Belongs to the test that declares it: Release only counts down and does not delete. The count
// starts at 0, so refs() shows just the references others have taken and not yet given back.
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
    // The fields are copied out, so the list stays usable without holding a reference to the
    // event.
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

#endif  // KESTREL_ENGINE_RECORDING_TEST_UTIL_H_
