#include "platform/shell/trash.h"

#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include "platform/errors.h"
#include "platform/kernel/files_internal.h"
#include "platform/shell/make_folders.h"
#include "platform/shell/xdg_folders.h"

namespace platform {
namespace shell {

namespace {

struct TrashFolder {
  std::string path;
  // Where Path= is measured from: empty for absolute paths (the home
  // trash), the top folder for a file system's own trash, so the entry
  // stays right wherever the file system is mounted next.
  std::string top;
};

int Error(int error) {
  return static_cast<int>(files::ErrnoToWin32(error));
}

// The folder itself, made 0700 when missing; a link or a folder of
// another user is refused.
bool OwnFolder(const std::string& path) {
  if (mkdir(path.c_str(), 0700) != 0 && errno != EEXIST)
    return false;
  struct stat info;
  if (lstat(path.c_str(), &info) != 0)
    return false;
  if (!S_ISDIR(info.st_mode) || info.st_uid != getuid()) {
    errno = EACCES;
    return false;
  }
  return true;
}

bool UsableTrash(const std::string& trash) {
  return OwnFolder(trash) && OwnFolder(trash + "/files") &&
         OwnFolder(trash + "/info");
}

std::string Parent(const std::string& path) {
  size_t slash = path.rfind('/');
  return slash == 0 ? "/" : path.substr(0, slash);
}

// The mount point of the file system holding |folder| (an absolute, real
// path): the highest folder above it on the same device.
std::string TopFolder(const std::string& folder, dev_t device) {
  std::string top = folder;
  while (top != "/") {
    std::string up = Parent(top);
    struct stat info;
    if (stat(up.c_str(), &info) != 0 || info.st_dev != device)
      break;
    top = up;
  }
  return top;
}

// 0 with |trash| set, or the error that keeps the file out of any trash.
int FindTrash(const std::string& folder, dev_t device, TrashFolder* trash) {
  std::string data_home = XdgDataHome();
  if (MakeFolders(data_home, 0700) != 0)
    return Error(errno);
  struct stat home_info;
  if (stat(data_home.c_str(), &home_info) != 0)
    return Error(errno);
  if (home_info.st_dev == device) {
    trash->path = data_home + "/Trash";
    trash->top.clear();
    return UsableTrash(trash->path) ? 0 : Error(errno);
  }
  std::string top = TopFolder(folder, device);
  std::string base = top == "/" ? "" : top;
  std::string uid = std::to_string(getuid());
  // An administrator's shared .Trash counts only as a real folder with the
  // sticky bit; a link there could send files anywhere.
  struct stat shared;
  if (lstat((base + "/.Trash").c_str(), &shared) == 0 &&
      S_ISDIR(shared.st_mode) && (shared.st_mode & S_ISVTX) &&
      UsableTrash(base + "/.Trash/" + uid)) {
    trash->path = base + "/.Trash/" + uid;
    trash->top = top;
    return 0;
  }
  trash->path = base + "/.Trash-" + uid;
  trash->top = top;
  return UsableTrash(trash->path) ? 0 : Error(errno);
}

// URI escaping of a path: bytes other than unreserved ones and '/' as %XX.
std::string Escape(const std::string& path) {
  static const char kHex[] = "0123456789ABCDEF";
  std::string escaped;
  for (unsigned char c : path) {
    bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
                 (c >= '0' && c <= '9') || c == '/' || c == '-' || c == '_' ||
                 c == '.' || c == '~' || c == '!' || c == '*' || c == '\'' ||
                 c == '(' || c == ')';
    if (plain) {
      escaped.push_back(static_cast<char>(c));
    } else {
      escaped.push_back('%');
      escaped.push_back(kHex[c >> 4]);
      escaped.push_back(kHex[c & 15]);
    }
  }
  return escaped;
}

std::string InfoText(const std::string& original, const TrashFolder& trash) {
  std::string recorded = original;
  if (!trash.top.empty() && trash.top != "/")
    recorded = original.substr(trash.top.size() + 1);
  else if (!trash.top.empty())
    recorded = original.substr(1);
  time_t now = time(nullptr);
  struct tm local;
  localtime_r(&now, &local);
  char date[32];
  strftime(date, sizeof(date), "%Y-%m-%dT%H:%M:%S", &local);
  return "[Trash Info]\nPath=" + Escape(recorded) + "\nDeletionDate=" + date +
         "\n";
}

// The n-th name for |name| in a trash: "a.mp3", "a.2.mp3", "a.3.mp3"; a
// leading dot is part of the stem (".hidden.2").
std::string NumberedName(const std::string& name, int n) {
  if (n == 1)
    return name;
  size_t dot = name.rfind('.');
  if (dot == std::string::npos || dot == 0)
    return name + "." + std::to_string(n);
  return name.substr(0, dot) + "." + std::to_string(n) + name.substr(dot);
}

bool WriteAll(int fd, const std::string& text) {
  size_t done = 0;
  while (done < text.size()) {
    ssize_t n = write(fd, text.data() + done, text.size() - done);
    if (n < 0 && errno == EINTR)
      continue;
    if (n <= 0)
      return false;
    done += static_cast<size_t>(n);
  }
  return true;
}

}  // namespace

int MoveToTrash(const std::string& path) {
  if (path.empty())
    return ERROR_INVALID_PARAMETER;
  struct stat info;
  if (lstat(path.c_str(), &info) != 0)
    return Error(errno);
  // The entry itself is trashed (a link, not its target), so only its
  // folder is resolved.
  size_t slash = path.rfind('/');
  std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  std::string folder = slash == std::string::npos ? "." : path.substr(0, slash);
  if (folder.empty())
    folder = "/";
  if (name.empty() || name == "." || name == "..")
    return ERROR_INVALID_PARAMETER;
  char real[PATH_MAX];
  if (!realpath(folder.c_str(), real))
    return Error(errno);
  std::string real_folder = real;
  std::string original =
      (real_folder == "/" ? std::string() : real_folder) + "/" + name;

  TrashFolder trash;
  if (int error = FindTrash(real_folder, info.st_dev, &trash))
    return error;
  std::string info_text = InfoText(original, trash);
  // The info file is made first, exclusively: it claims the name.
  for (int n = 1; n < 100000; ++n) {
    std::string candidate = NumberedName(name, n);
    std::string stored = trash.path + "/files/" + candidate;
    std::string info_path = trash.path + "/info/" + candidate + ".trashinfo";
    struct stat taken;
    if (lstat(stored.c_str(), &taken) == 0)
      continue;
    int fd =
        open(info_path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) {
      if (errno == EEXIST)
        continue;
      return Error(errno);
    }
    bool written = WriteAll(fd, info_text);
    int write_error = errno;
    if (close(fd) != 0 && written) {
      written = false;
      write_error = errno;
    }
    if (!written) {
      unlink(info_path.c_str());
      return Error(write_error);
    }
    if (rename(original.c_str(), stored.c_str()) != 0) {
      int error = errno;
      unlink(info_path.c_str());
      return Error(error);
    }
    return 0;
  }
  return ERROR_ALREADY_EXISTS;
}

}  // namespace shell
}  // namespace platform
