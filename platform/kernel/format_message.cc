// FormatMessageW over the layer's table of system error texts.

#include <stdlib.h>
#include <wchar.h>

#include <algorithm>
#include <string>

#include "platform/kernel.h"
#include "platform/kernel/system_messages.h"

extern "C" {

DWORD WINAPI FormatMessageW(DWORD dwFlags,
                            LPCVOID lpSource,
                            DWORD dwMessageId,
                            DWORD dwLanguageId,
                            LPWSTR lpBuffer,
                            DWORD nSize,
                            va_list* Arguments) {
  if (!lpBuffer) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  if ((dwFlags & FORMAT_MESSAGE_FROM_STRING) ||
      (dwFlags & FORMAT_MESSAGE_MAX_WIDTH_MASK)) {
    SetLastError(ERROR_CALL_NOT_IMPLEMENTED);
    return 0;
  }
  // Modules built for this layer carry no message table, so only the
  // system's is searched.
  if (!(dwFlags & FORMAT_MESSAGE_FROM_SYSTEM)) {
    SetLastError((dwFlags & FORMAT_MESSAGE_FROM_HMODULE)
                     ? ERROR_RESOURCE_TYPE_NOT_FOUND
                     : ERROR_INVALID_PARAMETER);
    return 0;
  }
  const WORD language = PRIMARYLANGID(dwLanguageId);
  if (language != LANG_NEUTRAL && language != LANG_ENGLISH) {
    SetLastError(ERROR_RESOURCE_LANG_NOT_FOUND);
    return 0;
  }
  const wchar_t* found = platform::SystemMessageText(dwMessageId);
  if (!found) {
    SetLastError(ERROR_MR_MID_NOT_FOUND);
    return 0;
  }
  // Ends with a line break, as the system's texts do.
  std::wstring text = std::wstring(found) + L"\r\n";
  const DWORD length = static_cast<DWORD>(text.size());
  if (dwFlags & FORMAT_MESSAGE_ALLOCATE_BUFFER) {
    const size_t capacity = std::max<size_t>(length + 1, nSize);
    wchar_t* buffer = static_cast<wchar_t*>(calloc(capacity, sizeof(wchar_t)));
    if (!buffer) {
      SetLastError(ERROR_NOT_ENOUGH_MEMORY);
      return 0;
    }
    wmemcpy(buffer, text.c_str(), length + 1);
    *reinterpret_cast<LPWSTR*>(lpBuffer) = buffer;
    return length;
  }
  if (nSize < length + 1) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return 0;
  }
  wmemcpy(lpBuffer, text.c_str(), length + 1);
  return length;
}

HLOCAL WINAPI LocalFree(HLOCAL hMem) {
  // Only FormatMessageW hands out local memory, from calloc.
  free(hMem);
  return nullptr;
}

}  // extern "C"
