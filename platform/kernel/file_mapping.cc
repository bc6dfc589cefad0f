// File mappings backed by the paging file: memfd for unnamed ones, a
// /dev/shm file for named ones (see kernel.h).

#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <map>
#include <mutex>
#include <string>

#include "platform/kernel.h"
#include "platform/kernel/handle_table.h"
#include "platform/kernel/sync.h"

using platform::HandleTable;
using platform::ObjectType;

namespace {

// Owns the descriptor from construction and closes it when the last reference goes. A view made by
// mmap does not need the descriptor any more, so destroying this object leaves mapped views
// usable.
class MappingObject : public platform::Object {
 public:
  MappingObject(int fd, uint64_t size, bool writable)
      : Object(ObjectType::kFileMapping),
        fd_(fd),
        size_(size),
        writable_(writable) {}
  ~MappingObject() override { close(fd_); }

  int fd() const { return fd_; }
  uint64_t size() const { return size_; }
  bool writable() const { return writable_; }

 private:
  const int fd_;
  const uint64_t size_;
  // The protection asked for by this handle's creator or opener, not a property of the file: named
  // files are opened O_RDWR either way. MapViewOfFile checks it before giving a writable view.
  const bool writable_;
};

// Views by address, so that UnmapViewOfFile knows their length.
std::mutex& ViewsLock() {
  // Allocated once and never deleted, so views can still be unmapped while static destructors run.
  // Every access to Views() must hold this lock.
  static std::mutex* lock = new std::mutex;
  return *lock;
}
std::map<uintptr_t, size_t>& Views() {
  static std::map<uintptr_t, size_t>* views = new std::map<uintptr_t, size_t>;
  return *views;
}

// Takes over fd: once the MappingObject exists its destructor closes it, so callers must not close
// fd after this call. On success the last error is set as well, because that is how a caller of
// CreateFileMappingW tells a new mapping from one that already existed.
HANDLE Insert(int fd, uint64_t size, bool writable, DWORD error) {
  HANDLE handle = HandleTable::Get().Insert(
      std::make_shared<MappingObject>(fd, size, writable));
  if (handle)
    SetLastError(error);
  return handle;
}

// The ENOENT case matters beyond reporting: CreateFileMappingW goes on to create the file only
// when it sees ERROR_FILE_NOT_FOUND. Codes not listed, such as ELOOP when O_NOFOLLOW meets a
// symbolic link, become ERROR_INVALID_NAME.
DWORD ErrnoToError(int err) {
  switch (err) {
    case ENOENT:
      return ERROR_FILE_NOT_FOUND;
    case EACCES:
    case EPERM:
      return ERROR_ACCESS_DENIED;
    case ENOMEM:
    case ENOSPC:
      return ERROR_NOT_ENOUGH_MEMORY;
    default:
      return ERROR_INVALID_NAME;
  }
}

// Opens the named mapping's file; -1 with the last error set.
int OpenExisting(const std::string& path, uint64_t* size) {
  // Opened for reading and writing even for a read-only mapping; the limit is applied later
  // through MappingObject::writable().
  int fd = open(path.c_str(), O_RDWR | O_CLOEXEC | O_NOFOLLOW);
  if (fd < 0) {
    SetLastError(ErrnoToError(errno));
    return -1;
  }
  struct stat st;
  // A file that belongs to another user is refused, even if its mode would let this process open
  // it.
  if (fstat(fd, &st) != 0 || st.st_uid != geteuid()) {
    close(fd);
    SetLastError(ERROR_ACCESS_DENIED);
    return -1;
  }
  *size = static_cast<uint64_t>(st.st_size);
  return fd;
}

// The suffix gives the mapping's file a name different from the path that NamedObjectPath returns
// for the same object name. Creating and opening must both come through here to meet at one file.
std::string MappingPath(const std::wstring& name) {
  std::string key;
  std::string path;
  platform::kernel::NamedObjectPath(name, &key, &path);
  return path + "~map";
}

}  // namespace

extern "C" {

HANDLE WINAPI CreateFileMappingW(HANDLE hFile,
                                 LPSECURITY_ATTRIBUTES lpFileMappingAttributes,
                                 DWORD flProtect,
                                 DWORD dwMaximumSizeHigh,
                                 DWORD dwMaximumSizeLow,
                                 LPCWSTR lpName) {
  (void)lpFileMappingAttributes;
  // INVALID_HANDLE_VALUE asks for memory backed by the paging file; a mapping of a real file is
  // not supported.
  if (hFile != INVALID_HANDLE_VALUE) {
    SetLastError(ERROR_NOT_SUPPORTED);
    return nullptr;
  }
  // The protection is in the low byte. Higher bits hold section flags such as SEC_COMMIT, which
  // are accepted and ignored.
  DWORD protect = flProtect & 0xFF;
  if (protect != PAGE_READWRITE && protect != PAGE_READONLY) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  const bool writable = protect == PAGE_READWRITE;
  // Joins the two halves: high 1 and low 0 give 0x100000000, which is 4 GiB.
  uint64_t size =
      (static_cast<uint64_t>(dwMaximumSizeHigh) << 32) | dwMaximumSizeLow;
  // With no file behind the mapping there is no size to fall back on, so zero is an error.
  if (size == 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  if (!lpName || !*lpName) {
    int fd = memfd_create("mapping", MFD_CLOEXEC);
    // The order of the test matters: ftruncate runs only on a descriptor that was really opened.
    // The new bytes read as zero.
    if (fd < 0 || ftruncate(fd, static_cast<off_t>(size)) != 0) {
      if (fd >= 0)
        close(fd);
      SetLastError(ERROR_NOT_ENOUGH_MEMORY);
      return nullptr;
    }
    return Insert(fd, size, writable, ERROR_SUCCESS);
  }

  const std::string path = MappingPath(lpName);
  // Goes round again only when link finds that another creator got there first. The next turn then
  // normally opens that file; the limit ends the loop if the file keeps vanishing between the two
  // steps.
  for (int attempt = 0; attempt < 4; ++attempt) {
    uint64_t existing_size = 0;
    int fd = OpenExisting(path, &existing_size);
    // The size asked for is dropped in favour of the file's own: asking for 4096 bytes of an
    // 8-byte mapping gives a mapping of 8.
    if (fd >= 0)
      return Insert(fd, existing_size, writable, ERROR_ALREADY_EXISTS);
    if (GetLastError() != ERROR_FILE_NOT_FOUND)
      return nullptr;
    // Made full size under a temporary name and linked into place, so an
    // opener never sees it shorter than its creator asked.
    static std::atomic<uint32_t> counter{0};
    char suffix[64];
    // The pid keeps processes apart and the counter keeps calls within one process apart; O_EXCL
    // below refuses a name that is taken all the same.
    snprintf(suffix, sizeof(suffix), ".tmp.%d.%u", static_cast<int>(getpid()),
             counter.fetch_add(1));
    const std::string tmp = path + suffix;
    fd = open(tmp.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW,
              0600);
    if (fd < 0) {
      SetLastError(ErrnoToError(errno));
      return nullptr;
    }
    if (ftruncate(fd, static_cast<off_t>(size)) != 0) {
      close(fd);
      unlink(tmp.c_str());
      SetLastError(ERROR_NOT_ENOUGH_MEMORY);
      return nullptr;
    }
    // link fails with EEXIST when the name is taken, where rename would replace the other
    // creator's file and split the two sides onto different memory.
    int rc = link(tmp.c_str(), path.c_str());
    // Saved at once, because the unlink below can change errno.
    int err = errno;
    // Done whether or not link worked. After a success the file lives on under its final name, and
    // fd still refers to it.
    unlink(tmp.c_str());
    if (rc == 0)
      return Insert(fd, size, writable, ERROR_SUCCESS);
    close(fd);
    if (err != EEXIST) {
      SetLastError(ErrnoToError(err));
      return nullptr;
    }
    // Another process made it first: open theirs.
  }
  SetLastError(ERROR_INVALID_NAME);
  return nullptr;
}

HANDLE WINAPI OpenFileMappingW(DWORD dwDesiredAccess,
                               BOOL bInheritHandle,
                               LPCWSTR lpName) {
  (void)bInheritHandle;
  if (!lpName || !*lpName) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  uint64_t size = 0;
  int fd = OpenExisting(MappingPath(lpName), &size);
  if (fd < 0)
    return nullptr;
  // Only the write bit counts here; FILE_MAP_ALL_ACCESS contains it.
  return Insert(fd, size, (dwDesiredAccess & FILE_MAP_WRITE) != 0,
                ERROR_SUCCESS);
}

LPVOID WINAPI MapViewOfFile(HANDLE hFileMappingObject,
                            DWORD dwDesiredAccess,
                            DWORD dwFileOffsetHigh,
                            DWORD dwFileOffsetLow,
                            SIZE_T dwNumberOfBytesToMap) {
  auto mapping = HandleTable::Get().LookupAs<MappingObject>(
      hFileMappingObject, ObjectType::kFileMapping);
  if (!mapping) {
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  const bool write = (dwDesiredAccess & FILE_MAP_WRITE) != 0;
  if (write && !mapping->writable()) {
    SetLastError(ERROR_ACCESS_DENIED);
    return nullptr;
  }
  uint64_t offset =
      (static_cast<uint64_t>(dwFileOffsetHigh) << 32) | dwFileOffsetLow;
  // mmap needs an offset on a page boundary. An offset at or past the end is refused here too, so
  // the subtractions below cannot wrap.
  if (offset % static_cast<uint64_t>(sysconf(_SC_PAGESIZE)) != 0 ||
      offset >= mapping->size()) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  // Zero bytes means everything from the offset to the end.
  uint64_t length =
      dwNumberOfBytesToMap ? dwNumberOfBytesToMap : mapping->size() - offset;
  // Compared with what is left rather than as offset + length, which could overflow. With size 8
  // and offset 0, a length of 9 is refused.
  if (length > mapping->size() - offset) {
    SetLastError(ERROR_ACCESS_DENIED);
    return nullptr;
  }
  // MAP_SHARED makes writes visible in other views of the same file, in this process or another.
  void* view = mmap(nullptr, static_cast<size_t>(length),
                    write ? PROT_READ | PROT_WRITE : PROT_READ, MAP_SHARED,
                    mapping->fd(), static_cast<off_t>(offset));
  if (view == MAP_FAILED) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  std::lock_guard<std::mutex> hold(ViewsLock());
  // The exact address returned is the key, so UnmapViewOfFile accepts only the start of a view,
  // not an address inside it.
  Views()[reinterpret_cast<uintptr_t>(view)] = static_cast<size_t>(length);
  return view;
}

BOOL WINAPI UnmapViewOfFile(LPCVOID lpBaseAddress) {
  size_t length = 0;
  {
    std::lock_guard<std::mutex> hold(ViewsLock());
    auto found = Views().find(reinterpret_cast<uintptr_t>(lpBaseAddress));
    if (found == Views().end()) {
      SetLastError(ERROR_INVALID_ADDRESS);
      return FALSE;
    }
    length = found->second;
    // Erased before munmap: once the range is free, another thread's mmap may get the same address
    // and record it, and a late erase would drop that new entry.
    Views().erase(found);
  }
  munmap(const_cast<void*>(lpBaseAddress), length);
  return TRUE;
}

}  // extern "C"
