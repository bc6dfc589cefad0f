// The owner of the user's radio channels: the history (the channels played
// last, at most seven, kept in table RadioChannel) and the collected
// channels (fetched at every login, dropped at logout). Changes reach the
// RadioChannelChangedObservers on the main loop.
//
// Threads: the lists live on "RadioManager". Commands post themselves
// there and return; the lookups post and wait, so they must not be called
// on that thread. Collect, un-collect and the login's fetch block the
// thread for one server request each.
//
//   RadioManager* radio = RadioManager::GetInstance();
//   radio->LoadData();
//   radio->AddHistoryChannel(channel);

#ifndef CORE_RADIO_RADIO_MANAGER_H_
#define CORE_RADIO_RADIO_MANAGER_H_

#include <stdint.h>

#include <memory>
#include <string>
#include <vector>

#include "base/observer_list.h"
#include "common/singleton_adapter.h"
#include "common/thread_in_self.h"
#include "core/Radio/radio_channel.h"
#include "core/Radio/radio_channel_changed_observer.h"
#include "core/Radio/radio_channel_list.h"
#include "core/playlist/user_login.h"
#include "core/user/user_observers.h"

class DAOHistoryRadioChannel;
class DatabaseManager;
class SyncCollectedChannel;

class RadioManager : public SingletonAdapter<RadioManager>,
                     public baseutils::ThreadInSelf,
                     public LoginEventObserver {
 public:
  static const size_t kHistoryLimit = 7;

  // Channels made here (from rows and replies) share |env|.
  RadioManager(DatabaseManager* database,
               std::shared_ptr<const RadioEnvironment> env);
  ~RadioManager() override;

  // On the main loop only.
  void AddObserver(RadioChannelChangedObserver* observer);
  void RemoveObserver(RadioChannelChangedObserver* observer);

  void LoadData();
  // Appends |channels| to the list of |type| as they are (no emptying, no
  // check for channels already there) and announces them.
  void OnRadioChannelLoaded(RadioChannelType type,
                            std::vector<RadioChannelPtr> channels);
  // The very channel the list holds, or empty.
  RadioChannelPtr FindChannel(long channel_id, RadioChannelType type);
  // The history first.
  RadioChannelPtr FindChannelInAnyList(long channel_id);
  // Moves the channel to the end of the history (a channel played again
  // gets a new row), dropping the oldest beyond the limit.
  void AddHistoryChannel(RadioChannelPtr channel);
  void DeleteHistoryChannel(long channel_id);
  // Both change the list only when the server confirmed; they announce
  // then even when the list was already so.
  void CollectChannel(RadioChannelPtr channel);
  void CancelCollectedChannel(long channel_id);
  void RefreshHistoryChannelList();
  void ClearChannelList(RadioChannelType type);
  // A successful login (result 1) fetches the user's collected channels.
  void OnLoginResult(UserLogin login, int result, std::wstring message);
  void OnLogout(int32_t user_id) override;
  // LoginEventObserver: the user manager's login, as the service sees it.
  void OnLoginResult(std::shared_ptr<UserSession> session,
                     int32_t code,
                     const std::wstring& text) override;

  std::shared_ptr<const RadioEnvironment> environment() const { return env_; }
  SyncCollectedChannel* collected_client() { return collected_.get(); }
  // Runs every task posted so far; for tests and tools.
  void WaitForIdle();

 private:
  friend struct DefaultSingletonTraits<RadioManager>;

  RadioManager();

  RadioChannelList* List(RadioChannelType type) {
    return type == kRadioChannelCollected ? &collected_list_ : &history_list_;
  }
  void RemoveFromHistory(long channel_id);
  // Tells every observer on the main loop, walking the list there.
  void Announce(std::function<void(RadioChannelChangedObserver*)> call);

  DatabaseManager* database_;
  const std::shared_ptr<const RadioEnvironment> env_;
  // On the manager's thread only.
  RadioChannelList collected_list_;
  RadioChannelList history_list_;
  std::shared_ptr<DAOHistoryRadioChannel> history_table_;
  std::unique_ptr<SyncCollectedChannel> collected_;
  // On the main loop only; shared with announcements still on their way.
  std::shared_ptr<ObserverList<RadioChannelChangedObserver>> observers_;
};

#endif  // CORE_RADIO_RADIO_MANAGER_H_
