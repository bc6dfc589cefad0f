/*
 * Converts registry value data between callers' buffers and stored bytes, with the value type
 * choosing the path. Strings become UTF-16LE on the way in and are decoded again both to report
 * their size and to copy them out, while other types pass through byte for byte. Sizing and
 * copying use the same decode, so they agree on the character count.
 */
#include "platform/registry/value_codec.h"

#include <string.h>

#include "platform/kernel.h"
#include "platform/registry.h"

namespace platform {
namespace registry {

namespace {

std::wstring DecodeString(const std::string& stored) {
  std::wstring out;
  if (stored.size() < 2)
    return out;
  const BYTE* bytes = reinterpret_cast<const BYTE*>(stored.data());
  // Clearing the low bit leaves out an odd last byte, so 7 stored bytes decode as 6.
  int size = static_cast<int>(stored.size() & ~size_t{1});
  int needed = PlatformUtf16LEToWide(bytes, size, nullptr, 0);
  out.resize(static_cast<size_t>(needed));
  if (needed > 0)
    PlatformUtf16LEToWide(bytes, size, &out[0], needed);
  return out;
}

}  // namespace

bool IsStringType(DWORD type) {
  return type == REG_SZ || type == REG_EXPAND_SZ || type == REG_MULTI_SZ;
}

std::string EncodeValueData(DWORD type, const BYTE* data, DWORD cb) {
  if (!data || cb == 0)
    return std::string();
  if (!IsStringType(type))
    return std::string(reinterpret_cast<const char*>(data), cb);
  // A WCHAR buffer the caller sized in two-byte units; an odd last byte
  // holds no whole character.
  std::wstring text(reinterpret_cast<const WCHAR*>(data), cb / 2);
  return PlatformWideToUtf16LEString(text);
}

DWORD CallerDataSize(DWORD type, const std::string& stored) {
  if (!IsStringType(type))
    return static_cast<DWORD>(stored.size());
  return static_cast<DWORD>(DecodeString(stored).size() * 2);
}

void CopyValueDataOut(DWORD type, const std::string& stored, BYTE* out) {
  if (!IsStringType(type)) {
    if (!stored.empty())
      memcpy(out, stored.data(), stored.size());
    return;
  }
  std::wstring text = DecodeString(stored);
  // Each character takes sizeof(WCHAR) bytes here, so |out| must be sized in WCHAR elements and
  // not by the byte count from CallerDataSize.
  if (!text.empty())
    memcpy(out, text.data(), text.size() * sizeof(WCHAR));
}

}  // namespace registry
}  // namespace platform
