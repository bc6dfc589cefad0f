// Text conversions between the code pages the layer supports and wide text,
// both ways, through the platform calls (size query, then the conversion,
// then a buffer one unit short) and through the program's helpers.

#include <stddef.h>
#include <stdint.h>
#include <string.h>

#include <string>
#include <vector>

#include "common/code_page_util.h"
#include "platform/kernel.h"

namespace {

const UINT kPages[] = {CP_ACP, 936, CP_UTF8, 20127, 28591, 1252};

void ToWideAndBack(UINT page, DWORD flags, const std::string& bytes) {
  const int length = static_cast<int>(bytes.size());
  int need = MultiByteToWideChar(page, flags, bytes.data(), length, nullptr, 0);
  if (need <= 0)
    return;
  std::vector<wchar_t> wide(static_cast<size_t>(need));
  int got =
      MultiByteToWideChar(page, flags, bytes.data(), length, wide.data(), need);
  if (got != need)
    __builtin_trap();
  if (need > 1) {
    std::vector<wchar_t> short_buffer(static_cast<size_t>(need - 1));
    if (MultiByteToWideChar(page, flags, bytes.data(), length,
                            short_buffer.data(), need - 1) != 0) {
      __builtin_trap();
    }
  }
  BOOL used_default = FALSE;
  const bool utf = page == CP_UTF8;
  int back = WideCharToMultiByte(page, 0, wide.data(), got, nullptr, 0, nullptr,
                                 utf ? nullptr : &used_default);
  if (back <= 0)
    return;
  std::vector<char> narrow(static_cast<size_t>(back));
  if (WideCharToMultiByte(page, 0, wide.data(), got, narrow.data(), back,
                          utf ? nullptr : "?",
                          utf ? nullptr : &used_default) != back) {
    __builtin_trap();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1)
    return 0;
  const UINT page = kPages[(data[0] & 0x7F) % 6];
  const DWORD flags = (data[0] & 0x80) ? MB_ERR_INVALID_CHARS : 0;
  const std::string bytes(reinterpret_cast<const char*>(data + 1), size - 1);
  if (!bytes.empty())
    ToWideAndBack(page, flags, bytes);

  // The same bytes read as wide text (any 32-bit value, surrogates and
  // values beyond U+10FFFF included).
  std::wstring wide(bytes.size() / sizeof(wchar_t), L'\0');
  if (!wide.empty())
    memcpy(&wide[0], bytes.data(), wide.size() * sizeof(wchar_t));
  if (!wide.empty()) {
    int need =
        WideCharToMultiByte(page, 0, wide.data(), static_cast<int>(wide.size()),
                            nullptr, 0, nullptr, nullptr);
    if (need > 0) {
      std::vector<char> narrow(static_cast<size_t>(need));
      WideCharToMultiByte(page, 0, wide.data(), static_cast<int>(wide.size()),
                          narrow.data(), need, nullptr, nullptr);
    }
  }
  WideToGbk(wide);
  WideToUtf8(wide);
  WideToAnsi(wide);
  WideToAnsiShared(wide);
  MultiByte936ToWide(bytes);
  GbkToUtf8(bytes);
  Utf8ToWide(bytes);
  AnsiToWide(bytes);
  return 0;
}
