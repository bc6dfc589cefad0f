/*
 * Encodes and decodes what instances pass each other: the listener window in the shared block and
 * the path of a forwarded "open".
 */
#include "app/data_exchange.h"

#include "platform/kernel.h"

namespace DataExchange {

const wchar_t kSharedBlockName[] = L"Local\\QirvoDataExchange";

uint32_t ReadListenerWindow(const void* view) {
  if (!view)
    return 0;
  const uint8_t* bytes =
      static_cast<const uint8_t*>(view) + kListenerWindowOffset;
  // Assembled byte by byte, so neither the host's byte order nor alignment matters: 45 23 01 00
  // reads as 0x12345.
  return static_cast<uint32_t>(bytes[0]) |
         static_cast<uint32_t>(bytes[1]) << 8 |
         static_cast<uint32_t>(bytes[2]) << 16 |
         static_cast<uint32_t>(bytes[3]) << 24;
}

// Unlike the reader, this needs a non-null view.
void WriteListenerWindow(void* view, uint32_t window) {
  uint8_t* bytes = static_cast<uint8_t*>(view) + kListenerWindowOffset;
  for (int i = 0; i < 4; ++i)
    bytes[i] = static_cast<uint8_t>(window >> (8 * i));
}

std::wstring DecodeForwardedPath(const void* data, size_t size) {
  if (!data)
    return std::wstring();
  // Clearing the lowest bit rounds down to whole code units: 7 bytes become 6.
  return PlatformUtf16LEToWideString(data, size & ~static_cast<size_t>(1));
}

std::string EncodeForwardedPath(const std::wstring& path) {
  return PlatformWideToUtf16LEString(path);
}

}  // namespace DataExchange
