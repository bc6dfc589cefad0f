/*
 * Turns a caught exception into an ExceptionRecord and passes it to the one registered listener,
 * on the catching thread. Registering and reporting share g_listener under a single lock. The
 * answer is -1 with or without a listener.
 */
#include "kestrel/foundation/exception_reporting.h"

#include "base/synchronization/lock.h"
#include "base/threading/platform_thread.h"
#include "base/threading/se_translated_thread.h"

namespace {

// The listener is called under this lock, so replacing it waits for a
// report in progress.
base::Lock& ListenerLock() {
  // Never deleted, so a thread that reports while the process exits still finds a live lock.
  static base::Lock* const lock = new base::Lock;
  return *lock;
}

ExceptionListener* g_listener = nullptr;

}  // namespace

ExceptionListener* SetExceptionListener(ExceptionListener* listener) {
  base::AutoLock hold(ListenerLock());
  ExceptionListener* previous = g_listener;
  g_listener = listener;
  return previous;
}

int CreateExceptionRecord(const std::exception& caught) {
  base::AutoLock hold(ListenerLock());
  if (!g_listener)
    return -1;
  ExceptionRecord record;
  // Only a StructuredException carries a code and address; others keep the record's 0 and null.
  if (const auto* structured =
          dynamic_cast<const StructuredException*>(&caught)) {
    record.code = structured->code();
    record.address = structured->address();
  }
  record.what = caught.what() ? caught.what() : "";
  if (const char* name = base::PlatformThread::GetName())
    record.thread = name;
  g_listener->OnException(record);
  return -1;
}
