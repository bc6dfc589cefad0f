// Actions made on one thread and run later on another, which a revocation
// made in between cancels. An action runs under the lock a revocation takes,
// so a revocation waits for one under way and drops any that comes after it.

#ifndef KESTREL_ENGINE_PLAYER_REVOCABLE_ACTIONS_H_
#define KESTREL_ENGINE_PLAYER_REVOCABLE_ACTIONS_H_

#include <functional>

#include "base/synchronization/lock.h"

class RevocableActions {
 public:
  // The number an action made now carries.
  int Current();
  // Revokes every action made before; blocks while one of them runs. Returns
  // the number of actions made from now on.
  int Revoke();
  // Runs |action| unless a revocation came after |made_at|; false if one
  // did. Holds the lock while |action| runs.
  bool RunUnlessRevoked(int made_at, const std::function<void()>& action);

 private:
  base::Lock lock_;
  int revocations_ = 0;  // Guarded by |lock_|.
};

#endif  // KESTREL_ENGINE_PLAYER_REVOCABLE_ACTIONS_H_
