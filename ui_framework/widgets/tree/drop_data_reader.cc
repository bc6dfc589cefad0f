/*
 * Turns the global memory blocks of a drop into file names, a URL or a control's address with its
 * process id. The URL and control readers check the block's size, lock it, copy out what they need
 * and unlock it again, so nothing they return points into the block. File names go through
 * DragQueryFileW instead.
 */
#include "ui_framework/widgets/tree/drop_data_reader.h"

#include "platform/clipboard.h"
#include "platform/kernel.h"
#include "ui_framework/core/input/ole_data_object.h"

namespace velk_ui {

namespace {

// Code page 936, as the shell's narrow texts are written.
const UINT kNarrowCodePage = 936;

}  // namespace

std::vector<std::wstring> ReadDroppedFiles(HGLOBAL block) {
  std::vector<std::wstring> files;
  if (!block)
    return files;
  // The index 0xFFFFFFFF asks for the number of files instead of a name.
  const UINT count = DragQueryFileW(block, 0xFFFFFFFFu, nullptr, 0);
  for (UINT i = 0; i < count; ++i) {
    const UINT length = DragQueryFileW(block, i, nullptr, 0);
    if (!length)
      continue;
    // The length leaves out the terminator, which the call writes too, hence one more character;
    // the resize then drops it.
    std::wstring name(length + 1, L'\0');
    name.resize(DragQueryFileW(block, i, &name[0], length + 1));
    files.push_back(name);
  }
  return files;
}

std::wstring ReadDroppedUrl(HGLOBAL block, bool wide) {
  const SIZE_T size = block ? GlobalSize(block) : 0;
  if (!size)
    return std::wstring();
  const auto* bytes = static_cast<const BYTE*>(GlobalLock(block));
  if (!bytes)
    return std::wstring();
  std::wstring url;
  if (wide) {
    SIZE_T end = 0;
    // Whole pairs only: with a size of 5 and no terminator, end stops at 4 and the odd last byte
    // is left out.
    while (end + 1 < size && (bytes[end] || bytes[end + 1]))
      end += 2;
    url = PlatformUtf16LEToWideString(bytes, end);
  } else {
    SIZE_T end = 0;
    while (end < size && bytes[end])
      ++end;
    const char* text = reinterpret_cast<const char*>(bytes);
    const int count = MultiByteToWideChar(kNarrowCodePage, 0, text,
                                          static_cast<int>(end), nullptr, 0);
    // The explicit length keeps the terminator out of the count. Empty text gives 0 and leaves the
    // URL empty.
    if (count > 0) {
      url.resize(count);
      MultiByteToWideChar(kNarrowCodePage, 0, text, static_cast<int>(end),
                          &url[0], count);
    }
  }
  GlobalUnlock(block);
  return url;
}

bool ReadControlBlock(HGLOBAL block, uint64_t* control, DWORD* process) {
  if (!block || GlobalSize(block) < OleDataObject::kControlBlockSize)
    return false;
  const auto* bytes = static_cast<const BYTE*>(GlobalLock(block));
  if (!bytes)
    return false;
  uint64_t address = 0;
  // Built byte by byte, low byte first, so the block needs no alignment; the process id follows at
  // offset 8.
  for (int i = 0; i < 8; ++i)
    address |= static_cast<uint64_t>(bytes[i]) << (8 * i);
  DWORD id = 0;
  for (int i = 0; i < 4; ++i)
    id |= static_cast<DWORD>(bytes[8 + i]) << (8 * i);
  GlobalUnlock(block);
  *control = address;
  *process = id;
  return true;
}

}  // namespace velk_ui
