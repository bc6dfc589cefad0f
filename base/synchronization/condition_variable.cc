/*
 * Passes waits and wake-ups to a std::condition_variable_any, which releases and retakes the
 * caller's base::Lock through the user_lock_ adapter; the adapter keeps only a pointer, so the
 * lock must outlive the waits.
 */
#include "base/synchronization/condition_variable.h"

#include <chrono>

#include "base/time.h"

BASE_VARIANT_BEGIN

namespace base {

ConditionVariable::ConditionVariable(Lock* user_lock) : user_lock_(user_lock) {}

ConditionVariable::~ConditionVariable() = default;

void ConditionVariable::Wait() {
  condition_.wait(user_lock_);
}

void ConditionVariable::TimedWait(const TimeDelta& max_time) {
  condition_.wait_for(user_lock_,
                      std::chrono::microseconds(max_time.InMicroseconds()));
}

void ConditionVariable::Signal() {
  condition_.notify_one();
}

void ConditionVariable::Broadcast() {
  condition_.notify_all();
}

}  // namespace base

BASE_VARIANT_END
