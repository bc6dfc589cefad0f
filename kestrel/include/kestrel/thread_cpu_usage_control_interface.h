// What a host sees of the CPU-usage limiter made by the library's export
// with ordinal 6.

#ifndef KESTREL_THREAD_CPU_USAGE_CONTROL_INTERFACE_H_
#define KESTREL_THREAD_CPU_USAGE_CONTROL_INTERFACE_H_

#include <stdint.h>

#include "platform/com.h"

struct IThreadCpuUsageControl;

// The host's source of progress for a job of known size.
struct IThreadCpuUsageProgress : public IUnknown {
  // The work done so far, in the units of SetTotalWork.
  virtual int64_t STDMETHODCALLTYPE
  GetWorkDone(IThreadCpuUsageControl* control) = 0;
};

struct IThreadCpuUsageControl : public IUnknown {
  virtual void STDMETHODCALLTYPE SetThread(DWORD thread_id) = 0;
  // Not referenced: the host keeps it alive while the control runs.
  virtual void STDMETHODCALLTYPE
  SetProgressSource(IThreadCpuUsageProgress* source) = 0;
  // 1..100; other values are ignored.
  virtual void STDMETHODCALLTYPE SetCpuPercent(unsigned percent) = 0;
  virtual BOOL STDMETHODCALLTYPE SetNormalPriority(bool normal) = 0;
  virtual void STDMETHODCALLTYPE SetTimeLimit(unsigned milliseconds) = 0;
  virtual void STDMETHODCALLTYPE SetTotalWork(int64_t work) = 0;
  virtual void STDMETHODCALLTYPE Start() = 0;
  virtual void STDMETHODCALLTYPE Reserved1() = 0;
  virtual void STDMETHODCALLTYPE Reserved2() = 0;
};

#endif  // KESTREL_THREAD_CPU_USAGE_CONTROL_INTERFACE_H_
