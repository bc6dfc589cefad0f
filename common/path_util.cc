/*
 * Answers questions about paths, files and drives and carries out file operations, mostly through
 * Windows-style calls, with POSIX calls for the home folder and the mount table. Most functions
 * stand alone and report failure in the return value: an empty text, false, zero or -1. Two groups
 * work together: both delete functions go through DeleteWithFlags, and GetLargestFreeDrive feeds
 * the list from GetFixedDrives to ChooseLargestFreeDrive.
 */
#include "common/path_util.h"

#include <mntent.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <set>

#include "base/file_path.h"
#include "common/audio_file_type.h"
#include "common/code_page_util.h"
#include "common/url_escape.h"
#include "platform/file_size.h"
#include "platform/files.h"
#include "platform/kernel.h"
#include "platform/modules.h"
#include "platform/shell.h"

namespace {

const DWORD kModulePathLength = 4096;

// INVALID_FILE_ATTRIBUTES has all bits set, the directory bit included, so it must be ruled out
// before that bit is tested.
bool IsFolder(const std::wstring& path) {
  DWORD attributes = GetFileAttributesW(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES &&
         (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

// Unlike FileExists, this also counts folders and accepts relative paths.
bool PathExistsAtAll(const std::wstring& path) {
  return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

// ShellExecuteW reports success as a value above 32, which is what the callers compare with.
INT_PTR Execute(const std::wstring& file, const std::wstring& parameters) {
  return reinterpret_cast<INT_PTR>(
      ShellExecuteW(nullptr, L"open", file.c_str(),
                    parameters.empty() ? nullptr : parameters.c_str(), nullptr,
                    SW_SHOWNORMAL));
}

// An unset or empty HOME falls back to the root folder.
std::wstring HomeFolder() {
  const char* home = getenv("HOME");
  return Utf8ToWide(home && *home ? home : "/");
}

}  // namespace

std::wstring GetModuleFilePath() {
  std::wstring buffer(kModulePathLength, L'\0');
  DWORD length = GetModuleFileNameW(nullptr, &buffer[0], kModulePathLength);
  // A length that reaches the buffer size means the path was cut, so nothing is returned instead
  // of a wrong path.
  if (length == 0 || length >= kModulePathLength)
    return std::wstring();
  buffer.resize(length);
  return buffer;
}

std::wstring GetModuleDirectory() {
  return FilePath(GetModuleFilePath()).DirName().value();
}

std::wstring GetSpecialFolderPath(int csidl) {
  WCHAR path[MAX_PATH] = {0};
  if (!SHGetSpecialFolderPathW(nullptr, path, csidl, FALSE))
    return std::wstring();
  return FilePath(path).StripTrailingSeparators().value();
}

std::wstring GetAppDataFolder() {
  return FilePath(GetSpecialFolderPath(CSIDL_COMMON_APPDATA))
      .Append(L"qirvo/")
      .value();
}

std::wstring GetWindowsFolder() {
  // Looked up on the first call and deliberately never freed, so the text stays valid even while
  // other statics are being destroyed at exit.
  static const std::wstring* folder =
      new std::wstring(GetSpecialFolderPath(CSIDL_WINDOWS) + L"/");
  return *folder;
}

bool FileExists(const std::wstring& path) {
  // A relative path is reported as missing even if it would resolve from the current folder.
  if (!FilePath(path).IsAbsolute())
    return false;
  DWORD attributes = GetFileAttributesW(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES &&
         !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

namespace {

// Deletes without any prompt or error window; |extra| decides whether the file can be restored.
// Paths of MAX_PATH characters or more are refused before the shell is called.
bool DeleteWithFlags(const std::wstring& path, FILEOP_FLAGS extra) {
  if (path.empty() || path.size() >= MAX_PATH)
    return false;
  std::wstring list = path + L'\0';  // the text's own NUL ends the list
  SHFILEOPSTRUCTW operation = {};
  operation.wFunc = FO_DELETE;
  operation.pFrom = list.c_str();
  operation.fFlags = FOF_NOCONFIRMATION | FOF_SILENT | FOF_NOERRORUI |
                     FOF_FILESONLY | FOF_NOCONFIRMMKDIR | extra;
  int result = SHFileOperationW(&operation);
  // An aborted operation counts as failure whatever the result code says.
  if (operation.fAnyOperationsAborted)
    return false;
  // A file that is already gone counts as deleted.
  return result == 0 || result == ERROR_FILE_NOT_FOUND || result == 0x402;
}

}  // namespace

bool DeleteFileSilent(const std::wstring& path) {
  return DeleteWithFlags(path, 0);
}

bool RecycleFileSilent(const std::wstring& path) {
  return DeleteWithFlags(path, FOF_ALLOWUNDO);
}

// Creates missing parents first: for "/a/b/c" with only "/a" present, the inner call makes "/a/b"
// and the outer one "/a/b/c".
bool CreateDirectoryRecursive(const std::wstring& path) {
  if (IsFolder(path))
    return true;
  std::vector<WCHAR> parent(path.begin(), path.end());
  parent.push_back(0);
  // False means there was nothing left to strip, which ends the recursion.
  if (!PathRemoveFileSpecW(parent.data()))
    return false;
  std::wstring parent_path(parent.data());
  // The inner result is not looked at, because a missing parent makes the creation below fail
  // anyway.
  if (!IsFolder(parent_path))
    CreateDirectoryRecursive(parent_path);
  if (CreateDirectoryW(path.c_str(), nullptr))
    return true;
  // "a/b/" names the folder its parent step already made.
  return IsFolder(path);
}

// Moves |source| to |target|, or to the first free numbered variant: if "/m/a.mp3" is taken,
// "/m/a(1).mp3" is tried, then "/m/a(2).mp3". |final_path| may be null and is written only after a
// successful move.
bool MakeUniqueFileName(std::wstring* final_path,
                        const std::wstring& target,
                        const std::wstring& source) {
  FilePath source_path(source);
  FilePath base(target);
  if (!base.IsAbsolute()) {
    // A relative target is a bare name that takes the source's folder and extension: "b" with
    // source "/m/a.mp3" becomes "/m/b.mp3".
    base = source_path.DirName().Append(target + source_path.Extension());
  }
  for (int n = 0;; ++n) {
    FilePath candidate =
        n == 0 ? base
               : base.InsertBeforeExtension(L"(" + std::to_wstring(n) + L")");
    const std::wstring& name = candidate.value();
    if (name.size() >= MAX_PATH || source.size() >= MAX_PATH)
      return false;
    if (PathExistsAtAll(name))
      continue;
    // Without MOVEFILE_REPLACE_EXISTING the move fails instead of replacing
    // a file another thread or process put there after the check.
    if (MoveFileExW(source.c_str(), name.c_str(), MOVEFILE_COPY_ALLOWED)) {
      if (final_path)
        *final_path = name;
      return true;
    }
    // Only a name clash is worth another number; any other error ends the search, since a new
    // number would not cure it.
    DWORD error = GetLastError();
    if (error != ERROR_ALREADY_EXISTS && error != ERROR_FILE_EXISTS)
      return false;
  }
}

// Comparing whole components keeps a folder's contents together: "/a/x" sorts before "/a b/x",
// although as plain text the space would come before the slash. If one path is the start of the
// other, the shorter comes first. Paths that differ only in case are equal, giving false both
// ways, as a sort needs.
bool ComparePathsByComponents(const std::wstring& a, const std::wstring& b) {
  std::vector<std::wstring> left;
  std::vector<std::wstring> right;
  FilePath(a).GetComponents(&left);
  FilePath(b).GetComponents(&right);
  size_t count = std::min(left.size(), right.size());
  for (size_t i = 0; i < count; ++i) {
    int order = FilePath::CompareIgnoreCase(left[i], right[i]);
    if (order != 0)
      return order < 0;
  }
  return left.size() < right.size();
}

std::wstring GetExtensionWithoutDot(const std::wstring& path) {
  std::wstring extension = FilePath(path).Extension();
  if (!extension.empty() && extension[0] == L'.')
    extension.erase(0, 1);
  return extension;
}

// Strips only extensions known as audio, so "song.mp3" can become "song" while a title with some
// other dot stays whole.
std::wstring RemoveAudioExtension(const std::wstring& name) {
  size_t dot = name.rfind(L'.');
  if (dot == std::wstring::npos)
    return name;
  size_t separator = name.rfind(L'/');
  // The last dot belongs to a folder name, as in "/a.b/song", so there is no extension to remove.
  if (separator != std::wstring::npos && separator > dot)
    return name;
  // A name that is only an extension keeps it, so it never becomes empty.
  if (dot == 0 || (separator != std::wstring::npos && dot == separator + 1))
    return name;
  if (!IsSupportedAudioExtension(name.substr(dot + 1)))
    return name;
  return name.substr(0, dot);
}

// Zero stands both for an empty file and for a size that could not be read.
uint64_t GetFileSize64(const std::wstring& path) {
  // The size alone: an import asks it of every file it adds.
  ULONGLONG size = 0;
  return PlatformGetFileSize(path.c_str(), &size) ? size : 0;
}

// Sums the files of the folder and its subfolders. Files whose information cannot be read are left
// out of the total and of the callback, which may be empty.
uint64_t ComputeDirectorySize(
    const std::wstring& folder,
    const std::function<void(const std::wstring&, const file_util::FileInfo&)>&
        on_file) {
  uint64_t total = 0;
  file_util::FileEnumerator files(FilePath(folder), true,
                                  file_util::FileEnumerator::FILES);
  for (FilePath path = files.Next(); !path.empty(); path = files.Next()) {
    file_util::FileInfo info;
    if (!file_util::GetFileInfo(path, &info))
      continue;
    total += static_cast<uint64_t>(info.size);
    if (on_file)
      on_file(path.value(), info);
  }
  return total;
}

// Returns -1 when the path does not exist, 1 when the program was started and 0 when starting it
// failed.
int ShowFileInExplorer(const std::wstring& path) {
  if (!PathExistsAtAll(path))
    return -1;
  return Execute(L"explorer.exe", L"/n,/select,\"" + path + L"\"") > 32 ? 1 : 0;
}

int OpenFolderInExplorer(const std::wstring& path) {
  if (!IsFolder(path))
    return -1;
  return Execute(L"explorer.exe", L"\"" + path + L"\"") > 32 ? 1 : 0;
}

void OpenUrlInBrowser(const std::wstring& url,
                      const std::map<std::wstring, std::wstring>& parameters) {
  std::wstring full = url;
  if (!parameters.empty()) {
    full += L"?";
    bool first = true;
    // The map yields parameters in name order. Values are escaped but names are added as they are,
    // so names must already be fit for a URL.
    for (const auto& parameter : parameters) {
      if (!first)
        full += L"&";
      first = false;
      full += parameter.first + L"=" + ToUtf8UrlEscaped(parameter.second);
    }
  }
  Execute(full, std::wstring());
}

bool PinToTaskbar(const std::wstring& program_path, bool pin) {
  // The verb texts live in the shell library's string table; without that
  // library (none exists here) there is nothing to run.
  HMODULE shell = LoadLibraryW(L"shell32.dll");
  if (!shell)
    return false;
  FreeLibrary(shell);
  return false;
}

// Lists the home folder first, then writable local mounts, with one entry per device. When home
// lies on the root disk, "/" has the same device number and is skipped.
std::vector<std::wstring> GetFixedDrives() {
  std::vector<std::wstring> drives;
  std::set<dev_t> seen;
  std::wstring home = HomeFolder();
  struct stat info;
  std::string home_utf8 = WideToUtf8(home);
  if (stat(home_utf8.c_str(), &info) == 0 &&
      access(home_utf8.c_str(), W_OK) == 0) {
    drives.push_back(home);
    seen.insert(info.st_dev);
  }
  FILE* mounts = setmntent("/proc/self/mounts", "r");
  if (!mounts)
    return drives;
  while (struct mntent* entry = getmntent(mounts)) {
    // Local disks only: a block device that is not a loop image.
    if (strncmp(entry->mnt_fsname, "/dev/", 5) != 0 ||
        strncmp(entry->mnt_fsname, "/dev/loop", 9) == 0) {
      continue;
    }
    if (stat(entry->mnt_dir, &info) != 0 || seen.count(info.st_dev) ||
        access(entry->mnt_dir, W_OK) != 0) {
      continue;
    }
    seen.insert(info.st_dev);
    // Converted to its own text at once, because getmntent reuses its storage on the next call.
    drives.push_back(Utf8ToWide(entry->mnt_dir));
  }
  endmntent(mounts);
  return drives;
}

// Pairs the lists by index and ignores any surplus in the longer one. Free sizes {5, 9, 9} choose
// the second drive, as a tie keeps the earlier one; if all are zero the result is empty.
std::wstring ChooseLargestFreeDrive(const std::vector<std::wstring>& drives,
                                    const std::vector<uint64_t>& free_bytes) {
  std::wstring best;
  uint64_t most = 0;
  for (size_t i = 0; i < drives.size() && i < free_bytes.size(); ++i) {
    if (free_bytes[i] > most) {
      most = free_bytes[i];
      best = drives[i];
    }
  }
  return best;
}

std::wstring GetLargestFreeDrive() {
  std::vector<std::wstring> drives = GetFixedDrives();
  std::vector<uint64_t> free_bytes;
  for (const std::wstring& drive : drives) {
    ULARGE_INTEGER total_free;
    total_free.QuadPart = 0;
    // A drive that cannot be queried still gets an entry, of zero, so the two lists stay aligned
    // and that drive is never chosen.
    if (!GetDiskFreeSpaceExW(drive.c_str(), nullptr, nullptr, &total_free))
      total_free.QuadPart = 0;
    free_bytes.push_back(total_free.QuadPart);
  }
  return ChooseLargestFreeDrive(drives, free_bytes);
}
