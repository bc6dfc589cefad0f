// CF_HDROP blocks (internal): the DROPFILES header and its list of names,
// shared by the clipboard and drag and drop.

#ifndef PLATFORM_USER_DROP_FILES_H_
#define PLATFORM_USER_DROP_FILES_H_

#include <string>
#include <vector>

#include "platform/types.h"

namespace platform {
namespace user {

// A new global block: the 20-byte header {20, (0, 0), FALSE, TRUE}, the
// names as UTF-16LE, each terminated, and an empty name. Null when out of
// memory.
HGLOBAL MakeDropFiles(const std::vector<std::wstring>& files);

// The names of a CF_HDROP block (wide or code page 936); false when the
// block is too small or its list offset lies outside it. An unterminated
// last name is left out.
bool ReadDropFiles(HGLOBAL block, std::vector<std::wstring>* files);

}  // namespace user
}  // namespace platform

#endif  // PLATFORM_USER_DROP_FILES_H_
