// Version records of our own deliverables. ELF files carry no version
// resource, so each deliverable registers its record under its file name;
// the version calls answer for a path whose base name has one.

#include <string.h>
#include <sys/stat.h>

#include <map>
#include <mutex>
#include <string>

#include "platform/kernel.h"
#include "platform/kernel/text.h"
#include "platform/sysinfo.h"

namespace {

// The block GetFileVersionInfoW hands out: a tag and the fixed record.
struct VersionBlock {
  char tag[8];
  VS_FIXEDFILEINFO fixed;
};
const char kBlockTag[8] = "QVRSN01";

std::mutex& Lock() {
  static std::mutex* lock = new std::mutex;
  return *lock;
}

std::map<std::wstring, VS_FIXEDFILEINFO>& Records() {
  static auto* records = new std::map<std::wstring, VS_FIXEDFILEINFO>;
  return *records;
}

std::wstring BaseName(const std::wstring& path) {
  size_t slash = path.find_last_of(L'/');
  return slash == std::wstring::npos ? path : path.substr(slash + 1);
}

// The record for an existing regular file, with the documented errors.
bool FindRecord(LPCWSTR path, VS_FIXEDFILEINFO* record) {
  if (!path) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return false;
  }
  std::wstring wide(path);
  struct stat info;
  if (stat(platform::kernel::WideToUtf8(wide).c_str(), &info) != 0) {
    SetLastError(ERROR_FILE_NOT_FOUND);
    return false;
  }
  if (!S_ISREG(info.st_mode)) {
    SetLastError(ERROR_RESOURCE_TYPE_NOT_FOUND);
    return false;
  }
  std::lock_guard<std::mutex> hold(Lock());
  auto it = Records().find(BaseName(wide));
  if (it == Records().end()) {
    SetLastError(ERROR_RESOURCE_TYPE_NOT_FOUND);
    return false;
  }
  *record = it->second;
  return true;
}

}  // namespace

extern "C" {

void PlatformRegisterFileVersion(LPCWSTR file_name,
                                 const VS_FIXEDFILEINFO* info) {
  if (!file_name || !info)
    return;
  std::lock_guard<std::mutex> hold(Lock());
  Records()[BaseName(file_name)] = *info;
}

DWORD WINAPI GetFileVersionInfoSizeW(LPCWSTR file_name, LPDWORD handle) {
  if (handle)
    *handle = 0;
  VS_FIXEDFILEINFO record;
  if (!FindRecord(file_name, &record))
    return 0;
  return sizeof(VersionBlock);
}

BOOL WINAPI GetFileVersionInfoW(LPCWSTR file_name,
                                DWORD handle,
                                DWORD length,
                                LPVOID data) {
  VS_FIXEDFILEINFO record;
  if (!FindRecord(file_name, &record))
    return FALSE;
  if (!data || length < sizeof(VersionBlock)) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return FALSE;
  }
  VersionBlock block;
  memcpy(block.tag, kBlockTag, sizeof(block.tag));
  block.fixed = record;
  memcpy(data, &block, sizeof(block));
  return TRUE;
}

BOOL WINAPI VerQueryValueW(LPCVOID block,
                           LPCWSTR sub_block,
                           LPVOID* buffer,
                           UINT* length) {
  if (!block || !sub_block || !buffer ||
      memcmp(block, kBlockTag, sizeof(kBlockTag)) != 0) {
    return FALSE;
  }
  if (wcscmp(sub_block, L"\\") != 0)
    return FALSE;  // only the root block is kept
  const VersionBlock* versions = static_cast<const VersionBlock*>(block);
  *buffer = const_cast<VS_FIXEDFILEINFO*>(&versions->fixed);
  if (length)
    *length = sizeof(VS_FIXEDFILEINFO);
  return TRUE;
}

}  // extern "C"
