/*
 * Runs sox through the shell and goes by its exit status alone. The PCM is found again by walking
 * a file's RIFF chunks. LoadedCore holds the library for its own lifetime, so pointers from
 * Ordinal and objects made through them must not outlive it.
 */
#include "kestrel/engine/decoding/decoder_test_util.h"

#include <stdlib.h>
#include <string.h>

#include <algorithm>

#include "platform/modules.h"
#include "support/file_bytes.h"
#include "support/temp_folder.h"

namespace decoder_test {

namespace {

// The top byte is widened first, since shifting a promoted int by 24 could reach its sign bit.
uint32_t Le32(const uint8_t* p) {
  return p[0] | (p[1] << 8) | (p[2] << 16) | (uint32_t{p[3]} << 24);
}

bool Run(const std::string& command) {
  return system((command + " >/dev/null 2>&1").c_str()) == 0;
}

}  // namespace

bool HaveSox() {
  return Run("command -v sox");
}

bool MakeWithSox(const std::string& options,
                 const std::string& path,
                 const std::string& effects) {
  return Run("sox -n " + options + " '" + path + "' " + effects);
}

bool ConvertWithSox(const std::string& in,
                    const std::string& options,
                    const std::string& out) {
  return Run("sox '" + in + "' " + options + " '" + out + "'");
}

bool ReadWaveData(const std::string& path, std::vector<uint8_t>* data) {
  const std::vector<uint8_t> bytes = test_support::ReadFileBytes(path);
  if (bytes.size() < 12 || memcmp(bytes.data(), "RIFF", 4) != 0)
    return false;
  size_t pos = 12;
  while (pos + 8 <= bytes.size()) {
    const uint32_t size = Le32(&bytes[pos + 4]);
    if (memcmp(&bytes[pos], "data", 4) == 0) {
      // A data size that points past the end of the file is cut to the bytes present.
      const size_t end = std::min(bytes.size(), pos + 8 + size_t{size});
      data->assign(bytes.begin() + pos + 8, bytes.begin() + end);
      return true;
    }
    // A chunk of odd size is followed by a pad byte: size 5 advances by 8 + 5 + 1 = 14.
    pos += 8 + size + (size & 1);
  }
  return false;
}

LoadedCore::LoadedCore() : module_(LoadLibraryW(L"kestrel.dll")) {}

LoadedCore::~LoadedCore() {
  if (module_)
    FreeLibrary(module_);
}

void* LoadedCore::Ordinal(int n) const {
  if (!module_)
    return nullptr;
  return reinterpret_cast<void*>(GetProcAddress(module_, MAKEINTRESOURCEA(n)));
}

}  // namespace decoder_test
