/*
 * Creates, joins and names threads over the system calls. Both ways of creating one meet in
 * CreateThreadInternal, which passes a heap-allocated block to ThreadFunc on the new thread; a
 * null out-handle means detached. A name is kept per thread as the caller's pointer, and the
 * system gets a shortened copy.
 */
#include "base/threading/platform_thread.h"

#include <pthread.h>
#include <string.h>

#include "base/base_variant.h"
#include "base/logging.h"
#include "base/no_destructor.h"
#include "base/threading/thread_local.h"

BASE_VARIANT_BEGIN

namespace base {

namespace {

// The calling thread's name; lives as long as the process.
ThreadLocalPointer<const char>& ThreadNameSlot() {
  static NoDestructor<ThreadLocalPointer<const char>> slot;
  return *slot;
}

struct ThreadParams {
  PlatformThread::Delegate* delegate;
  bool joinable;
};

DWORD WINAPI ThreadFunc(void* params) {
  ThreadParams* thread_params = static_cast<ThreadParams*>(params);
  PlatformThread::Delegate* delegate = thread_params->delegate;
  // Freed here, before the delegate runs: the creator reads nothing of it
  // after CreateThread.
  delete thread_params;
  // The delegate is borrowed: nothing here deletes it, and it has to live for as long as
  // ThreadMain uses it.
  delegate->ThreadMain();
  return 0;
}

bool CreateThreadInternal(size_t stack_size,
                          PlatformThread::Delegate* delegate,
                          PlatformThreadHandle* out_thread_handle) {
  DWORD flags = 0;
  // The flag makes stack_size the reserved address space instead of the part committed at the
  // start.
  if (stack_size > 0)
    flags = STACK_SIZE_PARAM_IS_A_RESERVATION;

  ThreadParams* params = new ThreadParams;
  params->delegate = delegate;
  params->joinable = out_thread_handle != nullptr;

  HANDLE thread_handle =
      CreateThread(nullptr, stack_size, ThreadFunc, params, flags, nullptr);
  // No thread started, so ThreadFunc will not free the block and it is freed here.
  if (!thread_handle) {
    delete params;
    return false;
  }
  // Closing the handle does not end the thread; it only leaves no way to join it through this
  // handle.
  if (out_thread_handle)
    *out_thread_handle = thread_handle;
  else
    CloseHandle(thread_handle);
  return true;
}

}  // namespace

// static
PlatformThreadId PlatformThread::CurrentId() {
  return GetCurrentThreadId();
}

// static
void PlatformThread::YieldCurrentThread() {
  ::Sleep(0);
}

// static
void PlatformThread::Sleep(int duration_ms) {
  ::Sleep(static_cast<DWORD>(duration_ms));
}

// static
void PlatformThread::SetName(const char* name) {
  ThreadNameSlot().Set(name);
  // What a debugger shows; the system keeps at most 15 characters.
  char short_name[16];
  // Copies at most 15 characters. strncpy writes no terminator when the name has 15 or more, so
  // the next line sets it.
  strncpy(short_name, name ? name : "", sizeof(short_name) - 1);
  short_name[sizeof(short_name) - 1] = '\0';
  pthread_setname_np(pthread_self(), short_name);
}

// static
const char* PlatformThread::GetName() {
  return ThreadNameSlot().Get();
}

// static
bool PlatformThread::Create(size_t stack_size,
                            Delegate* delegate,
                            PlatformThreadHandle* thread_handle) {
  DCHECK(thread_handle);
  return CreateThreadInternal(stack_size, delegate, thread_handle);
}

// static
bool PlatformThread::CreateNonJoinable(size_t stack_size, Delegate* delegate) {
  return CreateThreadInternal(stack_size, delegate, nullptr);
}

// static
void PlatformThread::Join(PlatformThreadHandle thread_handle) {
  DCHECK(thread_handle);
  DWORD result = WaitForSingleObject(thread_handle, INFINITE);
  DCHECK_EQ(WAIT_OBJECT_0, result);
  // The handle is invalid from here on, so it can be joined only once.
  CloseHandle(thread_handle);
}

}  // namespace base

BASE_VARIANT_END
