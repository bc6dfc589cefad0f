// A medium another program hands a tree view in a drop, read as each kind
// the view takes: a file list, a narrow and a wide URL, the rows' block.

#include <stddef.h>
#include <stdint.h>
#include <string.h>

#include "ui_framework/widgets/tree/drop_data_reader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // An empty input still needs a block; its one byte is zeroed so that it
  // reads as an empty medium, not as a byte the input never held.
  HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, size ? size : 1);
  if (!block)
    return 0;
  if (size)
    memcpy(GlobalLock(block), data, size);
  GlobalUnlock(block);
  velk_ui::ReadDroppedFiles(block);
  // A URL ends at its terminator or the block: never longer than the block.
  if (velk_ui::ReadDroppedUrl(block, false).size() > size ||
      velk_ui::ReadDroppedUrl(block, true).size() > size / 2)
    __builtin_trap();
  uint64_t control = 0;
  DWORD process = 0;
  if (velk_ui::ReadControlBlock(block, &control, &process) != (size >= 12))
    __builtin_trap();
  GlobalFree(block);
  return 0;
}
