/*
 * Keeps all pending-check state on the manager's own thread: CheckUpgrade and
 * OnUpgradeCheckCallback repost themselves when called from elsewhere, and CancelCheck runs its
 * work there and waits. CheckUpgrade queues each caller but sends a request only when request_id_
 * is -1, meaning none is pending. The network's answer returns through link_, and the whole queue
 * is then answered at once.
 */
#include "core/upgrade/upgrade_manager.h"

#include "network/network_client.h"

UpgradeManager::UpgradeManager()
    : baseutils::ThreadInSelf("UpgradeManagerThread"),
      link_(std::make_shared<Link>()) {
  link_->manager = this;
  // The lambda owns a share of the link, so the lock outlives the manager.
  std::shared_ptr<Link> link = link_;
  http_callback_ = std::make_shared<UpgradeCheckHttpCallback>(
      [link](std::shared_ptr<LastestVersionInfo> info) {
        base::AutoLock hold(link->lock);
        if (link->manager)
          link->manager->OnUpgradeCheckCallback(info);
      });
}

UpgradeManager::~UpgradeManager() {
  {
    // Waits for a callback already inside the lock; later ones find null and do nothing.
    base::AutoLock hold(link_->lock);
    link_->manager = nullptr;
  }
  http_callback_.reset();
  if (request_id_ != -1)
    NetworkClient::GetInstance()->CancelRequest(request_id_);
  StopThread();
}

void UpgradeManager::CheckUpgrade(Callback callback) {
  if (!BelongsToSelfThread()) {
    PostToSelf(FROM_HERE, baseutils::NewFunctionTask(
                              [this, callback] { CheckUpgrade(callback); }));
    return;
  }
  callbacks_.push_back(callback);
  if (request_id_ != -1)
    return;
  request_id_ = NetworkClient::GetInstance()->CommunicateHttpServer(
      std::make_shared<UpgradeCheckRequest>(),
      std::make_shared<UpgradCheckResponse>(), http_callback_);
}

void UpgradeManager::CancelCheck() {
  RunAndWait(FROM_HERE, [this] {
    if (request_id_ != -1)
      NetworkClient::GetInstance()->CancelRequest(request_id_);
    request_id_ = -1;
    callbacks_.clear();
  });
}

void UpgradeManager::OnUpgradeCheckCallback(
    std::shared_ptr<LastestVersionInfo> info) {
  if (!BelongsToSelfThread()) {
    PostToSelf(FROM_HERE, baseutils::NewFunctionTask(
                              [this, info] { OnUpgradeCheckCallback(info); }));
    return;
  }
  last_answer_ = info;
  // A cancel that ran before this posted answer left -1.
  if (request_id_ == -1)
    return;
  request_id_ = -1;
  std::vector<Callback> waiting;
  // Emptied before the calls, so a callback may call CheckUpgrade again without changing the list
  // being walked.
  waiting.swap(callbacks_);
  for (const Callback& callback : waiting)
    callback(info);
}
