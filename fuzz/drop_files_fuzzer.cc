// A CF_HDROP block as another program puts it on the clipboard or drops it:
// the header and its names, read through DragQueryFileW with buffers large
// and small.

#include <stddef.h>
#include <stdint.h>
#include <string.h>

#include <string>

#include "platform/clipboard.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, size ? size : 1);
  if (!block)
    return 0;
  if (size)
    memcpy(GlobalLock(block), data, size);
  GlobalUnlock(block);
  const UINT count = DragQueryFileW(block, 0xFFFFFFFFu, nullptr, 0);
  for (UINT i = 0; i <= count && i < 64; ++i) {
    const UINT length = DragQueryFileW(block, i, nullptr, 0);
    if (i == count) {
      // One past the last name is none.
      if (length != 0)
        __builtin_trap();
      break;
    }
    for (UINT room : {length + 1, length / 2 + 1, 1u}) {
      std::wstring name(room + 1, L'\x7f');
      const UINT copied = DragQueryFileW(block, i, &name[0], room);
      // The copy fits its buffer, ends there and says how long it is.
      if (copied >= room || name[copied] != L'\0' || name[room] != L'\x7f')
        __builtin_trap();
    }
  }
  GlobalFree(block);
  return 0;
}
