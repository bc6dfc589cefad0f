// CAMThread: a worker thread driven by requests. The owner sends a request
// with CallWorker and waits for the worker's Reply; the worker reads requests
// with GetRequest (blocking) or CheckRequest (polling between jobs); a
// request stays pending until the worker replies to it.

#ifndef PLATFORM_DSHOW_BASECLASSES_THREAD_H_
#define PLATFORM_DSHOW_BASECLASSES_THREAD_H_

#include <atomic>

#include "platform/dshow/baseclasses/locks.h"

class PLATFORM_EXPORT CAMThread {
 public:
  explicit CAMThread(HRESULT* phr = nullptr);
  virtual ~CAMThread();
  CAMThread(const CAMThread&) = delete;
  CAMThread& operator=(const CAMThread&) = delete;

  // Starts the thread; FALSE when one is already running or it cannot start.
  BOOL Create();
  // Sends |dwParam| and waits for the reply; E_FAIL without a thread.
  DWORD CallWorker(DWORD dwParam);
  // Waits for the thread to end (after it was asked to) and forgets it.
  void Close();
  BOOL ThreadExists() const { return m_hThread != nullptr; }

  // Worker side.
  DWORD GetRequest();
  BOOL CheckRequest(DWORD* pParam);
  void Reply(DWORD dw);
  HANDLE GetRequestHandle() const { return m_EventSend; }
  DWORD GetRequestParam() const { return m_dwParam; }

  static DWORD WINAPI InitialThreadProc(LPVOID pv);

  // Lock order: m_AccessLock before m_WorkerLock. A caller waits in
  // CallWorker holding m_AccessLock while the worker may take m_WorkerLock,
  // so the worker never takes m_AccessLock.
  // Serialises callers of CallWorker.
  CCritSec m_AccessLock;
  // Free for the worker to guard its own state.
  CCritSec m_WorkerLock;

 protected:
  virtual DWORD ThreadProc() = 0;

  HANDLE m_hThread = nullptr;

 private:
  CAMEvent m_EventSend;
  CAMEvent m_EventComplete;
  std::atomic<DWORD> m_dwParam{0};
  std::atomic<DWORD> m_dwReturnVal{0};
};

#endif  // PLATFORM_DSHOW_BASECLASSES_THREAD_H_
