/*
 * Counts revocations and runs an action only while the count still equals the number the action
 * was made with.
 */
#include "kestrel/engine/player/revocable_actions.h"

int RevocableActions::Current() {
  base::AutoLock lock(lock_);
  return revocations_;
}

int RevocableActions::Revoke() {
  base::AutoLock lock(lock_);
  return ++revocations_;
}

bool RevocableActions::RunUnlessRevoked(int made_at,
                                        const std::function<void()>& action) {
  base::AutoLock lock(lock_);
  if (revocations_ != made_at)
    return false;
  // The lock is not recursive, so the action must not call back into this object.
  action();
  return true;
}
