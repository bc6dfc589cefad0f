// An exception listener for tests of the library's task borders: it keeps
// every record reported while it is registered.

#ifndef KESTREL_MEDIA_EXCEPTION_LISTENER_TEST_UTIL_H_
#define KESTREL_MEDIA_EXCEPTION_LISTENER_TEST_UTIL_H_

#include <stddef.h>

#include <vector>

#include "base/synchronization/condition_variable.h"
#include "base/synchronization/lock.h"
#include "base/time.h"
#include "kestrel/foundation/exception_reporting.h"
#include "support/no_hang.h"

class RecordingExceptionListener : public ExceptionListener {
 public:
  RecordingExceptionListener() { previous_ = SetExceptionListener(this); }
  ~RecordingExceptionListener() override { SetExceptionListener(previous_); }

  void OnException(const ExceptionRecord& record) override {
    base::AutoLock hold(lock_);
    records_.push_back(record);
    changed_.Broadcast();
  }
  std::vector<ExceptionRecord> records() {
    base::AutoLock hold(lock_);
    return records_;
  }
  // Waits until |count| records have come; false only on a hang.
  bool WaitForCount(size_t count) {
    const base::TimeTicks deadline =
        base::TimeTicks::Now() +
        base::TimeDelta::FromMilliseconds(test_support::kNoHangMs);
    base::AutoLock hold(lock_);
    while (records_.size() < count) {
      const base::TimeDelta left = deadline - base::TimeTicks::Now();
      if (left <= base::TimeDelta())
        return false;
      changed_.TimedWait(left);
    }
    return true;
  }

 private:
  ExceptionListener* previous_ = nullptr;
  base::Lock lock_;
  base::ConditionVariable changed_{&lock_};
  std::vector<ExceptionRecord> records_;
};

#endif  // KESTREL_MEDIA_EXCEPTION_LISTENER_TEST_UTIL_H_
