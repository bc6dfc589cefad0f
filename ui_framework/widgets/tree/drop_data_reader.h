// What a drop onto a tree view carries, read from media another program
// (or this one) filled: every read is bounded by the medium's size, so a
// short or unterminated block yields less, never a read past its end.

#ifndef UI_FRAMEWORK_WIDGETS_TREE_DROP_DATA_READER_H_
#define UI_FRAMEWORK_WIDGETS_TREE_DROP_DATA_READER_H_

#include <stdint.h>

#include <string>
#include <vector>

#include "platform/clipboard.h"

namespace velk_ui {

// The file names of a CF_HDROP block (narrow names from code page 936,
// wide ones as UTF-16LE); empty when the block is malformed.
std::vector<std::wstring> ReadDroppedFiles(HGLOBAL block);

// A URL medium's text up to its terminator or the block's end: UTF-16LE
// with |wide|, else code page 936.
std::wstring ReadDroppedUrl(HGLOBAL block, bool wide);

// A "CONTROL" block: the dragged control's address and the id of the
// process that wrote it. False when the block is too short.
bool ReadControlBlock(HGLOBAL block, uint64_t* control, DWORD* process);

}  // namespace velk_ui

#endif  // UI_FRAMEWORK_WIDGETS_TREE_DROP_DATA_READER_H_
