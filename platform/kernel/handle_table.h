// The layer's one checked handle table (platform/DESIGN.md), internal to
// layer. Kernel objects (events, mutexes, semaphores, threads, files, file
// mappings, ...), windows and GDI objects all get their handles here.
//
// A handle value is (generation << 20) | (slot << 2): a multiple of four
// below 2^31, so it fits in 32 bits and survives a round trip through a
// signed or unsigned 32-bit field. The slot's generation changes each time
// the slot is freed, and freed slots are reused oldest first, so a closed or
// stale handle fails lookups (the callers answer ERROR_INVALID_HANDLE) and
// does not reach a later object.
//
// Objects are reference counted (std::shared_ptr): a lookup returns a
// reference, so an object stays usable by a thread that looked it up (a
// waiting thread, say) even when another thread closes the handle.

#ifndef PLATFORM_KERNEL_HANDLE_TABLE_H_
#define PLATFORM_KERNEL_HANDLE_TABLE_H_

#include <stdint.h>

#include <deque>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/types.h"

namespace platform {

enum class ObjectType : uint8_t {
  // Kernel objects: CloseHandle closes them, DuplicateHandle duplicates them.
  kEvent = 1,
  kMutex,
  kSemaphore,
  kThread,
  kProcess,
  kFile,
  kFileMapping,
  kFindFile,
  kChangeNotification,
  kOtherKernel,
  // Not kernel objects: closed by their own calls (DestroyWindow, DeleteObject,
  // ...).
  kFirstNonKernel = 64,
  kWindow = kFirstNonKernel,
  kGdiObject,
  kDeviceContext,
  kRegistryKey,
  kOther,
};

inline bool IsKernelObjectType(ObjectType type) {
  return type < ObjectType::kFirstNonKernel;
}

class Object {
 public:
  explicit Object(ObjectType type) : type_(type) {}
  virtual ~Object() = default;
  Object(const Object&) = delete;
  Object& operator=(const Object&) = delete;

  ObjectType type() const { return type_; }
  // Waitable objects derive from kernel::WaitableObject and answer true.
  virtual bool IsWaitable() const { return false; }

 private:
  const ObjectType type_;
};

class PLATFORM_EXPORT_FOR_TESTING HandleTable {
 public:
  static HandleTable& Get();

  // A new handle for the object; NULL (last error ERROR_NO_SYSTEM_RESOURCES
  // -> reported as ERROR_NOT_ENOUGH_MEMORY) when the table is full.
  HANDLE Insert(std::shared_ptr<Object> object);

  // The object of a live handle, or null (the handle is closed, stale, a
  // pseudo handle or never issued).
  std::shared_ptr<Object> Lookup(HANDLE handle) const;

  // The object when it is of the type, else null.
  std::shared_ptr<Object> Lookup(HANDLE handle, ObjectType type) const;
  template <typename T>
  std::shared_ptr<T> LookupAs(HANDLE handle, ObjectType type) const {
    return std::static_pointer_cast<T>(Lookup(handle, type));
  }

  // Removes the handle and returns its object (null when not live). With
  // kernel_only, handles of non-kernel objects are left alone (CloseHandle
  // on a window handle fails).
  std::shared_ptr<Object> Remove(HANDLE handle, bool kernel_only = false);

  // Replaces the object of a live handle (returns false when not live).
  bool Replace(HANDLE handle, std::shared_ptr<Object> object);

  size_t LiveCount() const;

  // Every live handle of the type (e.g. all windows), in slot order.
  std::vector<HANDLE> HandlesOfType(ObjectType type) const;

  static constexpr uint32_t kSlotBits = 18;
  static constexpr uint32_t kGenerationBits = 11;
  static constexpr uint32_t kMaxSlots = 1u << kSlotBits;

 private:
  HandleTable();

  struct Slot {
    uint32_t generation = 1;
    std::shared_ptr<Object> object;
  };
  bool Decode(HANDLE handle, uint32_t* slot, uint32_t* generation) const;
  static HANDLE Encode(uint32_t slot, uint32_t generation);

  mutable std::mutex lock_;
  std::vector<Slot> slots_;
  std::deque<uint32_t> free_;  // oldest freed first
  size_t live_ = 0;
};

}  // namespace platform

#endif  // PLATFORM_KERNEL_HANDLE_TABLE_H_
