// Critical sections: a recursive lock in the CRITICAL_SECTION itself. The
// lock word is LockCount (0 free, 1 held, 2 held with sleepers), a
// process-private futex; OwningThread holds the owner's thread id as the
// platform does; RecursionCount the depth.

#include <linux/futex.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cstring>

#include "platform/kernel/thread_data.h"

namespace {

constexpr DWORD kMaxSpinCount = 0x00FFFFFF;

// Relaxed order is enough: a thread stores its own id only while it holds the lock and clears it
// before the release, so a match with the caller's id cannot be stale. Another thread's id, old or
// new, just fails the comparison.
inline uintptr_t Owner(LPCRITICAL_SECTION cs) {
  return __atomic_load_n(reinterpret_cast<uintptr_t*>(&cs->OwningThread),
                         __ATOMIC_RELAXED);
}
inline void SetOwner(LPCRITICAL_SECTION cs, uintptr_t tid) {
  __atomic_store_n(reinterpret_cast<uintptr_t*>(&cs->OwningThread), tid,
                   __ATOMIC_RELAXED);
}

inline bool TryLockWord(LONG* word) {
  LONG expected = 0;
  return __atomic_compare_exchange_n(word, &expected, 1, false,
                                     __ATOMIC_ACQUIRE, __ATOMIC_RELAXED);
}

void LockWordSlow(LONG* word, ULONG_PTR spins) {
  for (ULONG_PTR i = 0; i < spins; ++i) {
    if (__atomic_load_n(word, __ATOMIC_RELAXED) == 0 && TryLockWord(word))
      return;
    __builtin_ia32_pause();
  }
  // The failed exchange leaves the word's value in c. If that is 1, writing 2 announces a sleeper
  // and returns the old word; 0 then means the lock was freed meanwhile and is now held. The futex
  // sleeps only while the word is still 2, so a release just before the wait is not missed. A
  // woken thread takes the lock with 2, as others may still sleep; at worst one later wake finds
  // nobody.
  LONG c = 0;
  if (__atomic_compare_exchange_n(word, &c, 1, false, __ATOMIC_ACQUIRE,
                                  __ATOMIC_RELAXED))
    return;
  if (c != 2)
    c = __atomic_exchange_n(word, 2, __ATOMIC_ACQUIRE);
  while (c != 0) {
    syscall(SYS_futex, word, FUTEX_WAIT_PRIVATE, 2, nullptr, nullptr, 0);
    c = __atomic_exchange_n(word, 2, __ATOMIC_ACQUIRE);
  }
}

}  // namespace

extern "C" {

void WINAPI InitializeCriticalSection(LPCRITICAL_SECTION lpCriticalSection) {
  InitializeCriticalSectionAndSpinCount(lpCriticalSection, 0);
}

BOOL WINAPI
InitializeCriticalSectionAndSpinCount(LPCRITICAL_SECTION lpCriticalSection,
                                      DWORD dwSpinCount) {
  // All zero is the free, unowned state, so this must not run on a section in use.
  std::memset(static_cast<void*>(lpCriticalSection), 0,
              sizeof(*lpCriticalSection));
  lpCriticalSection->SpinCount = dwSpinCount & kMaxSpinCount;
  return TRUE;
}

DWORD WINAPI SetCriticalSectionSpinCount(LPCRITICAL_SECTION lpCriticalSection,
                                         DWORD dwSpinCount) {
  DWORD previous = static_cast<DWORD>(lpCriticalSection->SpinCount);
  lpCriticalSection->SpinCount = dwSpinCount & kMaxSpinCount;
  return previous;
}

void WINAPI EnterCriticalSection(LPCRITICAL_SECTION lpCriticalSection) {
  uintptr_t tid = platform::kernel::CurrentTid();
  if (Owner(lpCriticalSection) == tid) {
    // The depth is changed only by the thread holding the lock, so it needs no atomic access.
    ++lpCriticalSection->RecursionCount;
    return;
  }
  LONG* word = const_cast<LONG*>(&lpCriticalSection->LockCount);
  if (!TryLockWord(word))
    LockWordSlow(word, lpCriticalSection->SpinCount);
  SetOwner(lpCriticalSection, tid);
  lpCriticalSection->RecursionCount = 1;
}

BOOL WINAPI TryEnterCriticalSection(LPCRITICAL_SECTION lpCriticalSection) {
  uintptr_t tid = platform::kernel::CurrentTid();
  if (Owner(lpCriticalSection) == tid) {
    ++lpCriticalSection->RecursionCount;
    return TRUE;
  }
  if (!TryLockWord(const_cast<LONG*>(&lpCriticalSection->LockCount)))
    return FALSE;
  SetOwner(lpCriticalSection, tid);
  lpCriticalSection->RecursionCount = 1;
  return TRUE;
}

void WINAPI LeaveCriticalSection(LPCRITICAL_SECTION lpCriticalSection) {
  if (--lpCriticalSection->RecursionCount > 0)
    return;
  // The owner is cleared while the lock is still held; after the release, this store could wipe
  // out the next owner's id.
  SetOwner(lpCriticalSection, 0);
  LONG* word = const_cast<LONG*>(&lpCriticalSection->LockCount);
  // From 1 the word drops to 0 without a system call. From 2 it passes through 1, still locked to
  // others, until the store frees it and one sleeper is woken.
  if (__atomic_fetch_sub(word, 1, __ATOMIC_RELEASE) != 1) {
    __atomic_store_n(word, 0, __ATOMIC_RELEASE);
    syscall(SYS_futex, word, FUTEX_WAKE_PRIVATE, 1, nullptr, nullptr, 0);
  }
}

void WINAPI DeleteCriticalSection(LPCRITICAL_SECTION lpCriticalSection) {
  std::memset(static_cast<void*>(lpCriticalSection), 0,
              sizeof(*lpCriticalSection));
}

}  // extern "C"
