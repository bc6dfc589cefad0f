// CF_HDROP blocks: a DROPFILES header of five little-endian 32-bit fields,
// then the names.

#include "platform/user/drop_files.h"

#include <string.h>

#include "platform/clipboard.h"
#include "platform/kernel.h"

namespace platform {
namespace user {

namespace {

uint32_t ReadLe32(const BYTE* p) {
  return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
         (static_cast<uint32_t>(p[2]) << 16) |
         (static_cast<uint32_t>(p[3]) << 24);
}

}  // namespace

// A CF_HDROP block: the DROPFILES header, then the names as UTF-16LE, each
// terminated, and an empty name.
HGLOBAL MakeDropFiles(const std::vector<std::wstring>& files) {
  std::string names;
  for (const std::wstring& file : files) {
    names += PlatformWideToUtf16LEString(file);
    names.append(2, '\0');
  }
  names.append(2, '\0');
  const size_t header = 20;
  HGLOBAL block =
      GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, header + names.size());
  if (!block)
    return nullptr;
  auto* bytes = static_cast<BYTE*>(GlobalLock(block));
  // pFiles, pt.x, pt.y, fNC, fWide: little-endian 32-bit fields.
  const uint32_t fields[5] = {static_cast<uint32_t>(header), 0, 0, 0, 1};
  for (int i = 0; i < 5; ++i) {
    for (int b = 0; b < 4; ++b)
      bytes[i * 4 + b] = static_cast<BYTE>(fields[i] >> (8 * b));
  }
  memcpy(bytes + header, names.data(), names.size());
  GlobalUnlock(block);
  return block;
}

// The names of a CF_HDROP block; false when it is not one.
bool ReadDropFiles(HGLOBAL block, std::vector<std::wstring>* files) {
  SIZE_T size = GlobalSize(block);
  if (size < 20)
    return false;
  const auto* bytes = static_cast<const BYTE*>(GlobalLock(block));
  uint32_t offset = ReadLe32(bytes);
  bool wide = ReadLe32(bytes + 16) != 0;
  bool ok = offset >= 20 && offset <= size;
  size_t at = offset;
  while (ok && at < size) {
    size_t end = at;
    if (wide) {
      while (end + 1 < size && (bytes[end] || bytes[end + 1]))
        end += 2;
      if (end + 1 >= size)
        break;  // Unterminated: the rest is not a name.
    } else {
      while (end < size && bytes[end])
        ++end;
      if (end >= size)
        break;
    }
    if (end == at)
      break;  // The empty name ends the list.
    if (wide) {
      files->push_back(PlatformUtf16LEToWideString(bytes + at, end - at));
      at = end + 2;
    } else {
      std::string ansi(reinterpret_cast<const char*>(bytes + at), end - at);
      int count = MultiByteToWideChar(
          CP_ACP, 0, ansi.data(), static_cast<int>(ansi.size()), nullptr, 0);
      std::wstring name(static_cast<size_t>(count), L'\0');
      MultiByteToWideChar(CP_ACP, 0, ansi.data(), static_cast<int>(ansi.size()),
                          &name[0], count);
      files->push_back(name);
      at = end + 1;
    }
  }
  GlobalUnlock(block);
  return ok;
}

}  // namespace user
}  // namespace platform
