// Stored login passwords as the program reads them back from its settings
// (any text may be there), and the cipher's round trip on any text.

#include <stddef.h>
#include <stdint.h>

#include <string>

#include "common/string_cipher.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  DecryptStringAesBase64(text.c_str());
  const std::string plain = text.substr(0, text.find('\0'));
  const std::string cipher = EncryptStringAesBase64(plain.c_str());
  if (!plain.empty() && DecryptStringAesBase64(cipher.c_str()) != plain)
    __builtin_trap();
  return 0;
}
