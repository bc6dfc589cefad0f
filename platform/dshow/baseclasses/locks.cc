#include "platform/dshow/baseclasses/locks.h"

BOOL CCritSec::IsLockedByMe() const {
  return m_CritSec.RecursionCount > 0 &&
         m_CritSec.OwningThread ==
             reinterpret_cast<HANDLE>(
                 static_cast<ULONG_PTR>(GetCurrentThreadId()));
}

CAMEvent::CAMEvent(BOOL fManualReset, HRESULT* phr)
    : m_hEvent(CreateEventW(nullptr, fManualReset, FALSE, nullptr)) {
  if (!m_hEvent && phr)
    *phr = E_OUTOFMEMORY;
}

CAMEvent::~CAMEvent() {
  if (m_hEvent)
    CloseHandle(m_hEvent);
}
