// A file's whole content replaced so that a reader never meets half of it:
// written beside the file and renamed over it once complete on disk. A
// write that fails (a full disk, a file-size limit) leaves the old file as
// it was and nothing beside it.

#ifndef COMMON_REPLACE_FILE_H_
#define COMMON_REPLACE_FILE_H_

#include <string>

// False when the new content could not be written whole or renamed.
bool ReplaceFileContents(const std::wstring& path, const std::string& bytes);

#endif  // COMMON_REPLACE_FILE_H_
