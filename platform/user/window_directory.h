// The per-user window directory (internal): the top-level and message-only
// windows of every process of the user, so that a window handle one process
// publishes means the same window in another process.
//
// Handle design. The directory is one file in the runtime folder, mapped
// shared by every process of the user, with a fixed table of kSlots entries
// (pid, start time and thread of the owner, message-only flag, class name
// and title). The HWND of a window that is not a child is taken from it:
//
//   hwnd = (generation << 12) | (slot << 2)     slot < 1024, 1 <= gen < 256
//
// i.e. a multiple of four below 2^20. The layer's handle table never issues
// values below 2^20 (its generations start at 1 above bit 20), so these
// values cannot meet a local handle, fit in 32 bits, and read the same in
// every process. A slot's generation moves on each time the slot is freed,
// and slots are taken round the table from the last one given out, so a
// stale handle fails (IsWindow, SendMessageW) for about 250,000 window
// creations of the user. Entries whose process has ended (by pid and start
// time, so a reused pid does not count) are ignored and freed by the next
// process that looks. Child windows keep handles of the local table: they
// are not reachable from other processes.
//
// When the directory cannot be used (no private runtime folder, the table is
// full) a window gets a local handle and simply stays invisible to other
// processes.

#ifndef PLATFORM_USER_WINDOW_DIRECTORY_H_
#define PLATFORM_USER_WINDOW_DIRECTORY_H_

#include <stdint.h>
#include <sys/types.h>

#include <string>
#include <vector>

#include "platform/types.h"

namespace platform {
namespace user {

struct DirectorySegment;

// What the directory knows about a window of another process.
struct RemoteWindow {
  pid_t pid = 0;
  uint64_t start_time = 0;
  uint32_t tid = 0;
  bool message_only = false;
  std::wstring class_name;
  std::wstring title;
};

class WindowDirectory {
 public:
  static constexpr uint32_t kSlotBits = 10;
  static constexpr uint32_t kSlots = 1u << kSlotBits;
  static constexpr uint32_t kGenerations = 256;

  // The process's directory; null when there is none.
  static WindowDirectory* Get();

  // Whether the value has the shape of a directory handle (no lookup).
  static bool IsDirectoryHandle(HWND hwnd);

  // A new handle for a window of this process's thread `tid`, or null when
  // the table is full.
  HWND Publish(uint32_t tid,
               bool message_only,
               const std::wstring& class_name,
               const std::wstring& title);
  // Frees the window's entry (it was destroyed).
  void Unpublish(HWND hwnd);
  void SetTitle(HWND hwnd, const std::wstring& title);
  // Frees every entry of this process (it is ending).
  void UnpublishAll();

  // The live window of another process behind the handle; false for a
  // stale, never issued or local handle, or one whose process has ended.
  bool Lookup(HWND hwnd, RemoteWindow* out);

  // The first live window of another process matching the folded class and
  // title (empty: any) among top-level or message-only windows.
  HWND Find(const std::wstring* folded_class,
            const std::wstring* folded_title,
            bool message_only);

 private:
  explicit WindowDirectory(DirectorySegment* segment);
  static WindowDirectory* Open();

  void Lock();
  void Unlock();
  // With the lock held: frees the slot when its process has ended; returns
  // whether the slot holds a live window afterwards.
  bool LiveLocked(uint32_t slot);
  void FreeLocked(uint32_t slot);

  DirectorySegment* const segment_;
  // The slots this process took and has not freed, under the lock: at exit
  // only these are visited, not the whole shared table (a megabyte of
  // pages the process would fault in just to leave).
  std::vector<uint32_t> own_slots_;
};

}  // namespace user
}  // namespace platform

#endif  // PLATFORM_USER_WINDOW_DIRECTORY_H_
