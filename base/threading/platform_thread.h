// The thin layer over the system's threads: ids, names, creation and join.

#ifndef BASE_THREADING_PLATFORM_THREAD_H_
#define BASE_THREADING_PLATFORM_THREAD_H_

#include <stddef.h>

#include "base/base_variant.h"
#include "base/basictypes.h"
#include "platform/kernel.h"

BASE_VARIANT_BEGIN

namespace base {

typedef DWORD PlatformThreadId;
typedef HANDLE PlatformThreadHandle;
const PlatformThreadHandle kNullThreadHandle = nullptr;

class PlatformThread {
 public:
  class Delegate {
   public:
    virtual ~Delegate() {}
    virtual void ThreadMain() = 0;
  };

  static PlatformThreadId CurrentId();
  static void YieldCurrentThread();
  static void Sleep(int duration_ms);

  // Names the calling thread. The text is not copied: the caller keeps it
  // alive while the thread runs. A debugger sees the name too (cut to the
  // system's 15 characters there; GetName answers the whole text).
  static void SetName(const char* name);
  // The name stored by the calling thread, or null.
  static const char* GetName();

  // Starts a joinable thread that calls |delegate|'s ThreadMain. A stack
  // size of 0 is the system default.
  static bool Create(size_t stack_size,
                     Delegate* delegate,
                     PlatformThreadHandle* thread_handle);
  // The same without a handle: the thread is detached.
  static bool CreateNonJoinable(size_t stack_size, Delegate* delegate);

  // Waits for the thread to end, then closes the handle.
  static void Join(PlatformThreadHandle thread_handle);

 private:
  DISALLOW_IMPLICIT_CONSTRUCTORS(PlatformThread);
};

}  // namespace base

BASE_VARIANT_END

#endif  // BASE_THREADING_PLATFORM_THREAD_H_
