/*
 * Keeps a table of windows in a memory-mapped file shared by the user's processes, so that one
 * process can look up or search for another's windows. Open() maps or creates the file, and Get()
 * hands out that one mapping. Publish() fills a slot and packs its number and generation into the
 * handle; later calls decode the handle and compare the generation, which tells a stale handle
 * from a current one. Slots are used under the mutex inside the file, which the methods ending in
 * Locked expect to be held.
 */
#include "platform/user/window_directory.h"

#include <errno.h>
#include <fcntl.h>
#include <pthread.h>
#include <stdio.h>
#include <string.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>

#include "platform/kernel/text.h"
#include "platform/user/runtime_folder.h"
#include "platform/user/user_internal.h"

namespace platform {
namespace user {

namespace {

constexpr uint32_t kMagic = 0x32444951;  // "QID2"
constexpr uint32_t kClassBytes = 768;    // 256 characters of UTF-8
constexpr uint32_t kTitleBytes = 512;
// The fixed desktop handle (GetDesktopWindow) lies in the directory's range;
// that one value is never given out.
constexpr uintptr_t kDesktopValue = 0x10010;

// Free must be zero: a new file is all zeros after ftruncate, so its slots start out free, with
// generation 0 meaning never used.
enum EntryState : uint32_t { kFree = 0, kLive = 1 };

}  // namespace

// One window's slot in the directory.
struct DirectoryEntry {
  uint32_t state;
  uint32_t generation;
  int32_t pid;
  uint32_t tid;
  // Identifies the process together with |pid|, since the system can give an old pid to a new
  // process.
  uint64_t start_time;
  uint32_t message_only;
  uint32_t class_length;
  uint32_t title_length;
};

// A slot's names, read only for a live slot.
struct DirectoryText {
  char class_name[kClassBytes];
  char title[kTitleBytes];
};

// Shared only between processes of this build of one user on this machine
// (never written to disk), checked by the magic number and a layout word.
// The names lie apart from the entries: a search reads every entry, and
// with the names between them it faulted the whole file (over a megabyte)
// into every process that looked a window up.
struct DirectorySegment {
  uint32_t magic;
  uint32_t layout;
  pthread_mutex_t lock;  // robust: a process may die holding it
  uint32_t next_slot;
  DirectoryEntry entries[WindowDirectory::kSlots];
  DirectoryText texts[WindowDirectory::kSlots];
};

namespace {

// Changes with the size of the segment or the number of slots, so a process that lays the file out
// differently in either way refuses to use it.
constexpr uint32_t kLayout = static_cast<uint32_t>(sizeof(DirectorySegment)) ^
                             (WindowDirectory::kSlots << 20);

// The low two bits are zero, then come the slot and the generation: slot 3 of generation 1 is (1
// << (kSlotBits + 2)) | 12.
HWND Encode(uint32_t slot, uint32_t generation) {
  return reinterpret_cast<HWND>(
      (static_cast<uintptr_t>(generation) << (WindowDirectory::kSlotBits + 2)) |
      (static_cast<uintptr_t>(slot) << 2));
}

bool Decode(HWND hwnd, uint32_t* slot, uint32_t* generation) {
  if (!WindowDirectory::IsDirectoryHandle(hwnd))
    return false;
  uintptr_t value = reinterpret_cast<uintptr_t>(hwnd);
  *slot = static_cast<uint32_t>(value >> 2) & (WindowDirectory::kSlots - 1);
  *generation =
      static_cast<uint32_t>(value >> (WindowDirectory::kSlotBits + 2));
  return true;
}

// Steps to the next generation, wrapping from kGenerations - 1 to 1. It skips 0, which marks an
// unused slot, and the one value that would make this slot's handle equal the desktop's.
uint32_t NextGeneration(uint32_t slot, uint32_t generation) {
  do {
    generation = (generation + 1) % WindowDirectory::kGenerations;
  } while (generation == 0 || reinterpret_cast<uintptr_t>(
                                  Encode(slot, generation)) == kDesktopValue);
  return generation;
}

void StoreText(const std::wstring& text,
               char* out,
               uint32_t capacity,
               uint32_t* length) {
  std::string utf8 = kernel::WideToUtf8(text);
  if (utf8.size() > capacity) {
    // Cut at a character boundary.
    size_t n = capacity;
    // utf8[n] is the first byte cut off. If it continues a character, the cut moves back to that
    // character's start: with a capacity of 512 and a three-byte character at bytes 510 to 512, n
    // goes from 512 to 510 and the whole character is dropped.
    while (n > 0 && (static_cast<unsigned char>(utf8[n]) & 0xC0) == 0x80)
      --n;
    utf8.resize(n);
  }
  memcpy(out, utf8.data(), utf8.size());
  *length = static_cast<uint32_t>(utf8.size());
}

std::wstring LoadText(const char* text, uint32_t length, uint32_t capacity) {
  // The length comes from shared memory, so it is held to the capacity to keep the read inside the
  // slot.
  return kernel::Utf8ToWide(text, length < capacity ? length : capacity);
}

DirectorySegment* MapFile(int fd) {
  void* p = mmap(nullptr, sizeof(DirectorySegment), PROT_READ | PROT_WRITE,
                 MAP_SHARED, fd, 0);
  return p == MAP_FAILED ? nullptr : static_cast<DirectorySegment*>(p);
}

// Creates the file under a temporary name, initialises it and links it into
// place, so no process maps a half-made directory.
DirectorySegment* Create(const std::string& path) {
  std::string tmp = path + ".tmp." + std::to_string(getpid());
  unlink(tmp.c_str());
  int fd = open(tmp.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW,
                0600);
  if (fd < 0)
    return nullptr;
  DirectorySegment* seg = nullptr;
  if (ftruncate(fd, sizeof(DirectorySegment)) == 0)
    seg = MapFile(fd);
  close(fd);
  if (!seg) {
    unlink(tmp.c_str());
    return nullptr;
  }
  seg->magic = kMagic;
  seg->layout = kLayout;
  seg->next_slot = 0;
  pthread_mutexattr_t attr;
  pthread_mutexattr_init(&attr);
  pthread_mutexattr_setpshared(&attr, PTHREAD_PROCESS_SHARED);
  pthread_mutexattr_setrobust(&attr, PTHREAD_MUTEX_ROBUST);
  pthread_mutex_init(&seg->lock, &attr);
  pthread_mutexattr_destroy(&attr);
  // link() fails if the path already exists, so when two processes race, one file wins and the
  // loser discards its own; Open() then tries to map the winner's.
  int rc = link(tmp.c_str(), path.c_str());
  unlink(tmp.c_str());
  if (rc != 0) {
    munmap(seg, sizeof(DirectorySegment));
    return nullptr;
  }
  return seg;
}

DirectorySegment* OpenExisting(const std::string& path) {
  int fd = open(path.c_str(), O_RDWR | O_CLOEXEC | O_NOFOLLOW);
  if (fd < 0)
    return nullptr;
  struct stat st;
  DirectorySegment* seg = nullptr;
  // The size must match exactly, since touching mapped pages past the end of a shorter file raises
  // SIGBUS.
  if (fstat(fd, &st) == 0 && st.st_uid == geteuid() &&
      st.st_size == static_cast<off_t>(sizeof(DirectorySegment)))
    seg = MapFile(fd);
  close(fd);
  if (seg && (seg->magic != kMagic || seg->layout != kLayout)) {
    munmap(seg, sizeof(DirectorySegment));
    seg = nullptr;
  }
  return seg;
}

}  // namespace

WindowDirectory::WindowDirectory(DirectorySegment* segment)
    : segment_(segment) {}

WindowDirectory* WindowDirectory::Open() {
  const std::string& folder = RuntimeFolder();
  if (folder.empty())
    return nullptr;
  std::string path = folder + "/windows";
  DirectorySegment* seg = nullptr;
  // Opening fails while there is no file, and creating fails if another process has just made one,
  // so the two are tried in turn.
  for (int attempt = 0; attempt < 3 && !seg; ++attempt) {
    seg = OpenExisting(path);
    if (!seg)
      seg = Create(path);
  }
  if (!seg)
    return nullptr;
  auto* directory = new WindowDirectory(seg);
  // Entries of a process that exits normally go at once; those of a
  // process that dies go when another process notices.
  atexit([] {
    if (WindowDirectory* d = Get())
      d->UnpublishAll();
  });
  return directory;
}

WindowDirectory* WindowDirectory::Get() {
  static WindowDirectory* directory = Open();
  return directory;
}

bool WindowDirectory::IsDirectoryHandle(HWND hwnd) {
  uintptr_t value = reinterpret_cast<uintptr_t>(hwnd);
  // Besides the alignment, the generation must lie in 1 to 255, the eight bits above the slot
  // number.
  return value != 0 && (value & 3) == 0 &&
         value < (uintptr_t{1} << (kSlotBits + 2 + 8)) &&
         (value >> (kSlotBits + 2)) != 0 && value != kDesktopValue;
}

void WindowDirectory::Lock() {
  // EOWNERDEAD still means the lock was taken. Without pthread_mutex_consistent() the next unlock
  // would leave the mutex unusable for all processes.
  if (pthread_mutex_lock(&segment_->lock) == EOWNERDEAD)
    pthread_mutex_consistent(&segment_->lock);
}

void WindowDirectory::Unlock() {
  pthread_mutex_unlock(&segment_->lock);
}

void WindowDirectory::FreeLocked(uint32_t slot) {
  DirectoryEntry& e = segment_->entries[slot];
  e.state = kFree;
  e.generation = NextGeneration(slot, e.generation);
  e.pid = 0;
  e.tid = 0;
  e.start_time = 0;
}

// Also cleans up: a live entry whose process has gone is freed here, which changes its generation.
// Both pid and start time have to match for the entry to count as live.
bool WindowDirectory::LiveLocked(uint32_t slot) {
  DirectoryEntry& e = segment_->entries[slot];
  if (e.state != kLive)
    return false;
  if (e.pid == getpid() && e.start_time == OwnStartTime())
    return true;
  if (ProcessStartTime(e.pid) == e.start_time && e.start_time != 0)
    return true;
  FreeLocked(slot);  // its process has ended
  return false;
}

HWND WindowDirectory::Publish(uint32_t tid,
                              bool message_only,
                              const std::wstring& class_name,
                              const std::wstring& title) {
  uint64_t start = OwnStartTime();
  if (start == 0)
    return nullptr;
  HWND hwnd = nullptr;
  Lock();
  // The search starts after the slot filled last, so a freed slot is not reused at once. If all
  // slots are live, the result is null.
  for (uint32_t i = 0; i < kSlots && !hwnd; ++i) {
    uint32_t slot = (segment_->next_slot + i) % kSlots;
    if (LiveLocked(slot))
      continue;
    DirectoryEntry& e = segment_->entries[slot];
    if (e.generation == 0)
      e.generation = NextGeneration(slot, 0);
    e.pid = getpid();
    e.start_time = start;
    e.tid = tid;
    e.message_only = message_only ? 1 : 0;
    DirectoryText& text = segment_->texts[slot];
    StoreText(class_name, text.class_name, kClassBytes, &e.class_length);
    StoreText(title, text.title, kTitleBytes, &e.title_length);
    // Set last, so that if the process dies while filling the slot, the slot is still marked free
    // for whoever takes the lock next.
    e.state = kLive;
    segment_->next_slot = (slot + 1) % kSlots;
    hwnd = Encode(slot, e.generation);
    own_slots_.push_back(slot);
  }
  Unlock();
  return hwnd;
}

void WindowDirectory::Unpublish(HWND hwnd) {
  uint32_t slot, generation;
  if (!Decode(hwnd, &slot, &generation))
    return;
  Lock();
  DirectoryEntry& e = segment_->entries[slot];
  // Only the publishing process can free the slot, and only through its current handle; a stale
  // handle does nothing.
  if (e.state == kLive && e.generation == generation && e.pid == getpid()) {
    FreeLocked(slot);
    own_slots_.erase(std::remove(own_slots_.begin(), own_slots_.end(), slot),
                     own_slots_.end());
  }
  Unlock();
}

void WindowDirectory::SetTitle(HWND hwnd, const std::wstring& title) {
  uint32_t slot, generation;
  if (!Decode(hwnd, &slot, &generation))
    return;
  Lock();
  DirectoryEntry& e = segment_->entries[slot];
  if (e.state == kLive && e.generation == generation && e.pid == getpid()) {
    StoreText(title, segment_->texts[slot].title, kTitleBytes, &e.title_length);
  }
  Unlock();
}

void WindowDirectory::UnpublishAll() {
  Lock();
  const pid_t self = getpid();
  for (uint32_t slot : own_slots_) {
    DirectoryEntry& e = segment_->entries[slot];
    if (e.state == kLive && e.pid == self && e.start_time == OwnStartTime())
      FreeLocked(slot);
  }
  own_slots_.clear();
  Unlock();
}

bool WindowDirectory::Lookup(HWND hwnd, RemoteWindow* out) {
  uint32_t slot, generation;
  if (!Decode(hwnd, &slot, &generation))
    return false;
  bool found = false;
  Lock();
  DirectoryEntry& e = segment_->entries[slot];
  // Windows of the calling process count as not found, and |out| is written only on success.
  if (e.generation == generation && LiveLocked(slot) && e.pid != getpid()) {
    out->pid = e.pid;
    out->start_time = e.start_time;
    out->tid = e.tid;
    out->message_only = e.message_only != 0;
    const DirectoryText& text = segment_->texts[slot];
    out->class_name = LoadText(text.class_name, e.class_length, kClassBytes);
    out->title = LoadText(text.title, e.title_length, kTitleBytes);
    found = true;
  }
  Unlock();
  return found;
}

HWND WindowDirectory::Find(const std::wstring* folded_class,
                           const std::wstring* folded_title,
                           bool message_only) {
  // Most recently published first, as local windows are found newest first.
  HWND found = nullptr;
  Lock();
  for (uint32_t i = 1; i <= kSlots && !found; ++i) {
    // With next_slot at 5 the search visits 4, 3, 2, 1, 0 and then the top slot downwards. Adding
    // kSlots first keeps the unsigned difference from wrapping.
    uint32_t slot = (segment_->next_slot + kSlots - i) % kSlots;
    DirectoryEntry& e = segment_->entries[slot];
    if (e.state != kLive || e.pid == getpid() ||
        (e.message_only != 0) != message_only)
      continue;
    if (!LiveLocked(slot))
      continue;
    const DirectoryText& text = segment_->texts[slot];
    // Only the stored name is folded here, so callers must pass names already folded. A null name
    // matches anything.
    if (folded_class && FoldName(LoadText(text.class_name, e.class_length,
                                          kClassBytes)) != *folded_class)
      continue;
    if (folded_title && FoldName(LoadText(text.title, e.title_length,
                                          kTitleBytes)) != *folded_title)
      continue;
    found = Encode(slot, e.generation);
  }
  Unlock();
  return found;
}

}  // namespace user
}  // namespace platform
