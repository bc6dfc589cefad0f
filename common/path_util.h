// Path, file and shell helpers the whole program shares: where the program
// and its data live, small file operations with the program's own rules,
// showing files and pages, and the drive with the most free space. Paths
// are POSIX paths.

#ifndef COMMON_PATH_UTIL_H_
#define COMMON_PATH_UTIL_H_

#include <stdint.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "base/file_util.h"

// The running program's file and folder.
std::wstring GetModuleFilePath();
std::wstring GetModuleDirectory();
// The shell's path of a special folder (CSIDL_*), without a trailing
// separator; empty when the shell fails.
std::wstring GetSpecialFolderPath(int csidl);
// The common application-data folder + "qirvo/" (with its separator): holds
// "qirvo.ini" and "qirvo.db".
std::wstring GetAppDataFolder();
// The Windows folder + "/", computed once per process.
std::wstring GetWindowsFolder();

// True only for an absolute path naming something that is not a folder.
bool FileExists(const std::wstring& path);
// Deletes without any user interface and not to a recycle bin; a missing
// file counts as deleted. False for paths of MAX_PATH characters or more.
bool DeleteFileSilent(const std::wstring& path);
// As DeleteFileSilent, but into the desktop's trash, where the listener can
// take the file back.
bool RecycleFileSilent(const std::wstring& path);
// Creates the folder and its missing parents; true when it exists after.
bool CreateDirectoryRecursive(const std::wstring& path);
// Moves |source| to |target|, or to "<target>(n)<ext>" for the first n that
// is free. A bare target name lands beside the source with the source's
// extension. Never replaces a file, not even one that appears while the name
// is chosen. |final_path| (optional) receives the name used.
bool MakeUniqueFileName(std::wstring* final_path,
                        const std::wstring& target,
                        const std::wstring& source);
// Strict order for sets of paths: component by component without regard to
// case; a path sorts before the paths below it.
bool ComparePathsByComponents(const std::wstring& a, const std::wstring& b);
struct PathComponentsLess {
  bool operator()(const std::wstring& a, const std::wstring& b) const {
    return ComparePathsByComponents(a, b);
  }
};
std::wstring GetExtensionWithoutDot(const std::wstring& path);
// |name| without its extension (after the last '.' of the last component)
// when that is a supported audio type; otherwise unchanged. For display
// names of songs.
std::wstring RemoveAudioExtension(const std::wstring& name);
// 0 when the size can't be read.
uint64_t GetFileSize64(const std::wstring& path);
// The total size of the files below |folder|, every level deep; |on_file|
// (optional) is called once per file in the walk's order.
uint64_t ComputeDirectorySize(
    const std::wstring& folder,
    const std::function<void(const std::wstring&, const file_util::FileInfo&)>&
        on_file = nullptr);

// -1 when the path does not exist; 1 when the file manager was asked to
// show it, 0 when that failed.
int ShowFileInExplorer(const std::wstring& path);
// -1 when the path is not a folder; 1 when it was opened, else 0.
int OpenFolderInExplorer(const std::wstring& path);
// Opens the URL; with parameters, followed by "?" and key=value pairs in key
// order joined by "&", each value UTF-8 percent-escaped.
void OpenUrlInBrowser(const std::wstring& url,
                      const std::map<std::wstring, std::wstring>& parameters);
// There is no taskbar to pin to here: always false.
bool PinToTaskbar(const std::wstring& program_path, bool pin);

// The writable local disk file systems, one folder on each (the home
// folder stands for its own file system), the home's first.
std::vector<std::wstring> GetFixedDrives();
// The fixed drive with the most free bytes (the first wins a tie); empty
// when none has any.
std::wstring GetLargestFreeDrive();
// The choice behind GetLargestFreeDrive, for given drives and free bytes.
std::wstring ChooseLargestFreeDrive(const std::vector<std::wstring>& drives,
                                    const std::vector<uint64_t>& free_bytes);

#endif  // COMMON_PATH_UTIL_H_
