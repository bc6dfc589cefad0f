// Asks the release service for the newest version and hands the answer to
// the callers' callbacks, on "UpgradeManagerThread" (an empty answer means
// the check failed). One check runs at a time; a caller who asks while one
// is under way gets the same answer. A cancelled check answers nobody.
//
//   UpgradeManager::GetInstance()->CheckUpgrade(
//       [](std::shared_ptr<LastestVersionInfo> info) { ... });

#ifndef CORE_UPGRADE_UPGRADE_MANAGER_H_
#define CORE_UPGRADE_UPGRADE_MANAGER_H_

#include <stdint.h>

#include <functional>
#include <memory>
#include <vector>

#include "base/synchronization/lock.h"
#include "common/singleton_adapter.h"
#include "common/thread_in_self.h"
#include "core/upgrade/upgrade_check_request.h"

class UpgradeManager : public SingletonAdapter<UpgradeManager>,
                       public baseutils::ThreadInSelf {
 public:
  typedef std::function<void(std::shared_ptr<LastestVersionInfo>)> Callback;

  UpgradeManager();
  ~UpgradeManager() override;

  void CheckUpgrade(Callback callback);
  // Returns once a pending check was dropped. Not on the manager's thread.
  void CancelCheck();
  void OnUpgradeCheckCallback(std::shared_ptr<LastestVersionInfo> info);

 private:
  friend struct DefaultSingletonTraits<UpgradeManager>;

  // Manager's thread only.
  int64_t request_id_ = -1;
  std::shared_ptr<LastestVersionInfo> last_answer_;
  std::vector<Callback> callbacks_;

  // The callback reaches the manager through this link, cut before the
  // manager goes.
  struct Link {
    base::Lock lock;
    UpgradeManager* manager = nullptr;
  };
  std::shared_ptr<Link> link_;
  std::shared_ptr<UpgradeCheckHttpCallback> http_callback_;

  DISALLOW_COPY_AND_ASSIGN(UpgradeManager);
};

#endif  // CORE_UPGRADE_UPGRADE_MANAGER_H_
