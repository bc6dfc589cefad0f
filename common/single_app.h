// Decides at start-up whether this process is the first instance of the
// program. The first instance holds the instance mutex for its whole run; a
// later start finds it held and hands over to the running one. A first
// instance that seems stuck while it makes its main window or while it shuts
// down (it holds one of the other two mutexes too long) is taken for hung:
// the other processes of this very program of this user and session are
// ended so that the new start can take over.
//
//   SingleApp guard(L"QIRVO_MainFormMutex", L"QIRVO_INSTANCE",
//                   L"QIRVO_DestroyingMutex");
//   if (!guard.WaitForInstanceMutex()) { ...forward and exit... }

#ifndef COMMON_SINGLE_APP_H_
#define COMMON_SINGLE_APP_H_

#include <string>

#include "base/basictypes.h"
#include "platform/types.h"

class UnsingleDelegate {
 public:
  virtual void ReleaseSecondMutex() = 0;
  virtual void ReleaseThirdMutex() = 0;
  virtual void ReleaseFirstMutex() = 0;

 protected:
  virtual ~UnsingleDelegate() {}
};

class SingleApp : public UnsingleDelegate {
 public:
  static constexpr DWORD kInstancePollMs = 100;
  static constexpr DWORD kProbeMs = 10;
  static constexpr DWORD kMainFormWaitMs = 10000;
  static constexpr DWORD kShutdownWaitMs = 5000;
  static constexpr UINT kKilledExitCode = 57005;

  // Creates or opens the three named mutexes without taking them.
  SingleApp(const wchar_t* main_form_mutex_name,
            const wchar_t* instance_mutex_name,
            const wchar_t* shutdown_mutex_name);
  // Releases and closes the second, the third and then the first mutex.
  ~SingleApp() override;

  // True when this process now owns the instance mutex (the first
  // instance); false when a healthy instance holds it.
  bool WaitForInstanceMutex();

  // After WaitForInstanceMutex said another instance runs: waits up to
  // |wait_ms| for that instance to end (killed, or ending) and answers true
  // once this process holds the instance mutex in its place.
  bool WaitForInstanceEnd(DWORD wait_ms);

  // Ends every other process of this user and session whose executable is
  // this program's: same file name, and the same executable file.
  void KillOtherInstances(DWORD own_process_id);

  // UnsingleDelegate: each releases its mutex, closes it and forgets it.
  void ReleaseSecondMutex() override;
  void ReleaseThirdMutex() override;
  void ReleaseFirstMutex() override;

  // Tests: shorter waits for the busy main-window and shutdown mutexes.
  void SetWaitTimesForTesting(DWORD main_form_wait_ms, DWORD shutdown_wait_ms);

 private:
  // A failed wait (no mutex) counts as free.
  enum class Probe { kFree, kBusy, kAbandoned };

  // Waits up to kProbeMs and gives the mutex back at once when that got it.
  static Probe ProbeMutex(HANDLE mutex);
  static void ReleaseAndClose(HANDLE* mutex);
  static void LogKill(int line, const char* text);

  HANDLE instance_mutex_;
  HANDLE main_form_mutex_;
  HANDLE shutdown_mutex_;
  DWORD process_id_;
  std::wstring exe_name_;
  std::wstring exe_path_;
  DWORD main_form_wait_ms_;
  DWORD shutdown_wait_ms_;

  DISALLOW_COPY_AND_ASSIGN(SingleApp);
};

#endif  // COMMON_SINGLE_APP_H_
