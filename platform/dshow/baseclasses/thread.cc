/*
 * Runs a worker thread with a one-slot mailbox: CallWorker stores a request and blocks until the
 * worker calls Reply, and m_AccessLock admits one caller at a time.
 */
#include "platform/dshow/baseclasses/thread.h"

// A request stays pending (visible to GetRequest and CheckRequest) until
// the worker replies.
CAMThread::CAMThread(HRESULT* phr)
    : m_EventSend(TRUE, phr), m_EventComplete(FALSE, phr) {}

CAMThread::~CAMThread() {
  Close();
}

BOOL CAMThread::Create() {
  CAutoLock lock(&m_AccessLock);
  if (ThreadExists())
    return FALSE;
  m_hThread =
      CreateThread(nullptr, 0, &CAMThread::InitialThreadProc, this, 0, nullptr);
  return m_hThread != nullptr;
}

DWORD WINAPI CAMThread::InitialThreadProc(LPVOID pv) {
  return static_cast<CAMThread*>(pv)->ThreadProc();
}

DWORD CAMThread::CallWorker(DWORD dwParam) {
  CAutoLock lock(&m_AccessLock);
  if (!ThreadExists())
    return static_cast<DWORD>(E_FAIL);
  m_dwParam = dwParam;
  m_EventSend.Set();
  m_EventComplete.Wait();
  return m_dwReturnVal;
}

void CAMThread::Close() {
  HANDLE thread = m_hThread;
  if (!thread)
    return;
  WaitForSingleObject(thread, INFINITE);
  CloseHandle(thread);
  m_hThread = nullptr;
}

DWORD CAMThread::GetRequest() {
  m_EventSend.Wait();
  return m_dwParam;
}

BOOL CAMThread::CheckRequest(DWORD* pParam) {
  if (!m_EventSend.Check())
    return FALSE;
  if (pParam)
    *pParam = m_dwParam;
  return TRUE;
}

void CAMThread::Reply(DWORD dw) {
  m_dwReturnVal = dw;
  // The request must be cleared before the caller is released. In the other order, the next
  // CallWorker could set m_EventSend just before this reset wiped it out, and both sides would
  // wait for ever.
  m_EventSend.Reset();
  m_EventComplete.Set();
}
