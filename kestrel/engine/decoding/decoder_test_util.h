// WAVE files made with sox at test time, their PCM read back, and the
// library's ordinal exports reached the way a host reaches them: kestrel.so
// loaded by file name.

#ifndef KESTREL_ENGINE_DECODING_DECODER_TEST_UTIL_H_
#define KESTREL_ENGINE_DECODING_DECODER_TEST_UTIL_H_

#include <stdint.h>

#include <string>
#include <vector>

#include "platform/types.h"

namespace decoder_test {

bool HaveSox();

// Runs "sox -n <options> <path> <effects>"; false when sox fails.
bool MakeWithSox(const std::string& options,
                 const std::string& path,
                 const std::string& effects);
// Runs "sox <in> <options> <out>".
bool ConvertWithSox(const std::string& in,
                    const std::string& options,
                    const std::string& out);

// The bytes of the "data" chunk of a RIFF WAVE file.
bool ReadWaveData(const std::string& path, std::vector<uint8_t>* data);

// kestrel.so, loaded for the life of the object.
class LoadedCore {
 public:
  LoadedCore();
  ~LoadedCore();
  LoadedCore(const LoadedCore&) = delete;
  LoadedCore& operator=(const LoadedCore&) = delete;

  bool loaded() const { return module_ != nullptr; }
  // The export with ordinal |n|, null when missing.
  void* Ordinal(int n) const;

 private:
  HMODULE module_ = nullptr;
};

}  // namespace decoder_test

#endif  // KESTREL_ENGINE_DECODING_DECODER_TEST_UTIL_H_
