/*
 * Writes a ".tmp" file beside the target, flushes and closes it, then renames it over the target;
 * any failure after creation deletes it.
 */
#include "common/replace_file.h"

#include "platform/files.h"
#include "platform/kernel.h"

bool ReplaceFileContents(const std::wstring& path, const std::string& bytes) {
  std::wstring temp = path + L".tmp";
  HANDLE file = CreateFileW(temp.c_str(), GENERIC_WRITE, 0, nullptr,
                            CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE)
    return false;
  bool ok = true;
  if (!bytes.empty()) {
    DWORD written = 0;
    ok = WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()),
                   &written, nullptr) &&
         written == bytes.size();
  }
  ok = ok && FlushFileBuffers(file);
  // CloseHandle stands first so that a failed write cannot skip it through the short-circuit.
  ok = CloseHandle(file) && ok;
  if (ok && MoveFileExW(temp.c_str(), path.c_str(), MOVEFILE_REPLACE_EXISTING))
    return true;
  DeleteFileW(temp.c_str());
  return false;
}
