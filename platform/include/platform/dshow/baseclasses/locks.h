// Locks, events and times of the filter classes, over the kernel objects.

#ifndef PLATFORM_DSHOW_BASECLASSES_LOCKS_H_
#define PLATFORM_DSHOW_BASECLASSES_LOCKS_H_

#include "platform/dshow/media_types.h"
#include "platform/kernel.h"

// Wraps a critical section, a scope guard for it, a kernel event and a 100 ns time value.
// CAutoLock locks a CCritSec that someone else owns; the owning thread may lock it again, but each
// Lock needs its own Unlock.
class PLATFORM_EXPORT CCritSec {
 public:
  CCritSec() { InitializeCriticalSection(&m_CritSec); }
  ~CCritSec() { DeleteCriticalSection(&m_CritSec); }
  CCritSec(const CCritSec&) = delete;
  CCritSec& operator=(const CCritSec&) = delete;

  void Lock() { EnterCriticalSection(&m_CritSec); }
  void Unlock() { LeaveCriticalSection(&m_CritSec); }
  // Whether the calling thread holds the lock.
  BOOL IsLockedByMe() const;

 private:
  CRITICAL_SECTION m_CritSec;
};

// Releases the lock on every way out of the scope. plock must not be null and must outlive the
// guard, which uses it again on destruction.
class CAutoLock {
 public:
  explicit CAutoLock(CCritSec* plock) : m_pLock(plock) { m_pLock->Lock(); }
  ~CAutoLock() { m_pLock->Unlock(); }
  CAutoLock(const CAutoLock&) = delete;
  CAutoLock& operator=(const CAutoLock&) = delete;

 private:
  CCritSec* m_pLock;
};

// An unnamed kernel event, automatic reset unless |fManualReset|.
class PLATFORM_EXPORT CAMEvent {
 public:
  explicit CAMEvent(BOOL fManualReset = FALSE, HRESULT* phr = nullptr);
  ~CAMEvent();
  CAMEvent(const CAMEvent&) = delete;
  CAMEvent& operator=(const CAMEvent&) = delete;

  operator HANDLE() const { return m_hEvent; }
  void Set() { SetEvent(m_hEvent); }
  void Reset() { ResetEvent(m_hEvent); }
  // A timeout and a failed wait both give FALSE. With automatic reset, a successful wait consumes
  // the signal, and so does Check.
  BOOL Wait(DWORD dwTimeout = INFINITE) {
    return WaitForSingleObject(m_hEvent, dwTimeout) == WAIT_OBJECT_0;
  }
  BOOL Check() { return Wait(0); }

 protected:
  HANDLE m_hEvent;
};

class CAMManualResetEvent : public CAMEvent {
 public:
  explicit CAMManualResetEvent(HRESULT* phr = nullptr) : CAMEvent(TRUE, phr) {}
};

// A time in 100 ns units with millisecond helpers.
class CRefTime {
 public:
  REFERENCE_TIME m_time = 0;

  CRefTime() = default;
  // Widens before multiplying: 300000 ms is 3,000,000,000 units, too many for a signed 32-bit
  // value. The argument's type picks the constructor: a LONG 5 becomes 50000 units, a
  // REFERENCE_TIME 5 stays 5.
  CRefTime(LONG msecs) : m_time(static_cast<REFERENCE_TIME>(msecs) * 10000) {}
  CRefTime(REFERENCE_TIME rt) : m_time(rt) {}
  operator REFERENCE_TIME() const { return m_time; }
  CRefTime& operator=(const REFERENCE_TIME& rt) {
    m_time = rt;
    return *this;
  }
  CRefTime& operator+=(const CRefTime& rt) {
    m_time += rt.m_time;
    return *this;
  }
  CRefTime& operator-=(const CRefTime& rt) {
    m_time -= rt.m_time;
    return *this;
  }
  // Drops any part below a millisecond: 19999 units give 1.
  LONG Millisecs() const { return static_cast<LONG>(m_time / 10000); }
  REFERENCE_TIME GetUnits() const { return m_time; }
};

#endif  // PLATFORM_DSHOW_BASECLASSES_LOCKS_H_
