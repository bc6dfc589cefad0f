/*
 * Keeps the history and collected channels in memory, the history also in a database table.
 * Operations that change the lists move themselves to the manager's own thread, which lets the
 * lists go without a lock, while lookups from outside wait for that thread. Changes are then
 * announced to the observers on the main loop. A successful login replaces the collected channels
 * and a logout empties them.
 */
#include "core/Radio/radio_manager.h"

#include <atomic>
#include <utility>

#include "base/task.h"
#include "base/tracked.h"
#include "core/Config/config_ex.h"
#include "core/Radio/dao_history_radio_channel.h"
#include "core/Radio/sync_collected_channel.h"
#include "core/database/database_manager.h"
#include "core/playcontrol/current_song_play_stat.h"
#include "core/songcenter/song_item_center.h"
#include "core/songurl/song_url_center.h"

namespace {

// The user id the program's channels report until the user manager hands
// them the current login: the radio manager's own view of it.
std::atomic<uint32_t> g_login_user_id{0};

// The user id and quality level are functions rather than values, so channels created before a
// login or a settings change read the new value the next time they ask.
std::shared_ptr<const RadioEnvironment> ProgramEnvironment() {
  auto env = std::make_shared<RadioEnvironment>();
  env->songs = std::make_shared<SongCenterRadioModel>(
      SongItemCenter::GetInstance(), SongUrlCenter::GetInstance());
  env->user_id = [] { return g_login_user_id.load(); };
  env->quality_level = [] {
    return ConfigEx::GetInstance()->GetInt(kConfigPlayOnlineQualityLevel);
  };
  env->play_stat = CurrentSongPlayStat::GetInstance();
  return env;
}

}  // namespace

RadioManager::RadioManager()
    : RadioManager(DatabaseManager::GetInstance(), ProgramEnvironment()) {}

// |env| is moved into |env_|, and the members after it are built from |env_|; it therefore has to
// be declared before them in the class.
RadioManager::RadioManager(DatabaseManager* database,
                           std::shared_ptr<const RadioEnvironment> env)
    : baseutils::ThreadInSelf("RadioManager"),
      database_(database),
      env_(std::move(env)),
      history_table_(std::make_shared<DAOHistoryRadioChannel>(env_)),
      collected_(std::make_unique<SyncCollectedChannel>(env_)),
      observers_(
          std::make_shared<ObserverList<RadioChannelChangedObserver>>()) {
  database_->InitTable(history_table_);
}

RadioManager::~RadioManager() {
  // The thread stops here, while the lists and tables its tasks use still exist. The base class
  // destructor runs only after those members are destroyed.
  StopThread();
}

void RadioManager::WaitForIdle() {
  // Relies on the thread running tasks in order: once the empty task is done, so are those posted
  // before it.
  RunAndWait(FROM_HERE, [] {});
}

void RadioManager::AddObserver(RadioChannelChangedObserver* observer) {
  observers_->AddObserver(observer);
}

void RadioManager::RemoveObserver(RadioChannelChangedObserver* observer) {
  observers_->RemoveObserver(observer);
}

// The walk holds its own reference to the observer list, so a posted announcement can run after
// the manager is gone. It reaches the observers registered when it runs, not those registered when
// it was posted. |call| must hold its data by value for the same reason.
void RadioManager::Announce(
    std::function<void(RadioChannelChangedObserver*)> call) {
  auto observers = observers_;
  auto walk = [observers, call] {
    ObserverList<RadioChannelChangedObserver>::Iterator it(*observers);
    while (RadioChannelChangedObserver* observer = it.GetNext())
      call(observer);
  };
  if (baseutils::IsOnMainLoop())
    walk();
  else
    baseutils::PostToMainLoop(FROM_HERE, baseutils::NewFunctionTask(walk));
}

void RadioManager::LoadData() {
  // Called from another thread, the method posts itself and returns at once; the second run passes
  // this check and does the work. The other operations that change the lists begin the same way.
  if (!BelongsToSelfThread()) {
    PostToSelf(FROM_HERE, NewRunnableMethod(this, &RadioManager::LoadData));
    return;
  }
  std::vector<RadioChannelPtr> rows;
  // The callback writes to a local by reference, which relies on LoadAllItems calling it before it
  // returns.
  history_table_->LoadAllItems(DAOHistoryRadioChannel::ItemListCallback(
      [&rows](const DAOHistoryRadioChannel::ItemList& all) { rows = all; }));
  std::vector<long> loaded;
  for (const RadioChannelPtr& channel : rows) {
    // Rows past the limit are deleted from the table as well, so table and list agree again. With
    // a limit of 3 and five rows read into an empty list, the first three stay and the last two
    // go.
    if (history_list_.size() < kHistoryLimit) {
      history_list_.Append(channel);
      loaded.push_back(channel->channel_id());
    } else {
      history_table_->DeleteItem(channel->channel_id());
    }
  }
  Announce([loaded](RadioChannelChangedObserver* observer) {
    observer->OnRadioChannelLoaded(loaded, kRadioChannelHistory);
  });
}

void RadioManager::OnRadioChannelLoaded(RadioChannelType type,
                                        std::vector<RadioChannelPtr> channels) {
  if (!BelongsToSelfThread()) {
    PostToSelf(FROM_HERE,
               NewRunnableMethod(this, &RadioManager::OnRadioChannelLoaded,
                                 type, channels));
    return;
  }
  std::vector<long> ids;
  for (const RadioChannelPtr& channel : channels) {
    // Append does not look for duplicates; a caller that refills a list has to clear it first, as
    // OnLoginResult does.
    List(type)->Append(channel);
    ids.push_back(channel->channel_id());
  }
  Announce([ids, type](RadioChannelChangedObserver* observer) {
    observer->OnRadioChannelLoaded(ids, type);
  });
}

RadioChannelPtr RadioManager::FindChannel(long channel_id,
                                          RadioChannelType type) {
  RadioChannelPtr found;
  // The caller is blocked until the lookup has run on the manager's thread, so the lambda can
  // write to the local. The returned pointer keeps the channel alive even if it is removed from
  // the list afterwards.
  RunAndWait(FROM_HERE, [&] { found = List(type)->Find(channel_id); });
  return found;
}

RadioChannelPtr RadioManager::FindChannelInAnyList(long channel_id) {
  // History wins when both lists hold the id. The two lookups are separate visits to the manager's
  // thread, so the lists can change in between.
  RadioChannelPtr found = FindChannel(channel_id, kRadioChannelHistory);
  return found ? found : FindChannel(channel_id, kRadioChannelCollected);
}

// Has no thread check of its own and must be called on the manager's thread. An id not in the list
// touches neither the table nor the observers.
void RadioManager::RemoveFromHistory(long channel_id) {
  if (!history_list_.Remove(channel_id))
    return;
  history_table_->DeleteItem(channel_id);
  Announce([channel_id](RadioChannelChangedObserver* observer) {
    observer->OnRadioChannelDeleted(channel_id, kRadioChannelHistory);
  });
}

void RadioManager::AddHistoryChannel(RadioChannelPtr channel) {
  if (!BelongsToSelfThread()) {
    PostToSelf(FROM_HERE, NewRunnableMethod(
                              this, &RadioManager::AddHistoryChannel, channel));
    return;
  }
  if (!channel)
    return;
  // Removing the old entry first moves a channel played again to the newest end, and observers
  // hear a deletion followed by an addition.
  RemoveFromHistory(channel->channel_id());
  // Makes room before the append. With a limit of 10 and ten entries, the oldest goes, leaving
  // nine, and the new one makes ten. If the channel was itself among the ten, its removal above
  // already made the room and no other is dropped.
  while (history_list_.size() > kHistoryLimit - 1)
    RemoveFromHistory(history_list_.FrontChannelId());
  history_list_.Append(channel);
  history_table_->InsertItem(*channel);
  const long channel_id = channel->channel_id();
  Announce([channel_id](RadioChannelChangedObserver* observer) {
    observer->OnRadioChannelAdded(channel_id, kRadioChannelHistory);
  });
}

void RadioManager::DeleteHistoryChannel(long channel_id) {
  if (!BelongsToSelfThread()) {
    PostToSelf(FROM_HERE,
               NewRunnableMethod(this, &RadioManager::DeleteHistoryChannel,
                                 channel_id));
    return;
  }
  RemoveFromHistory(channel_id);
}

void RadioManager::CollectChannel(RadioChannelPtr channel) {
  if (!BelongsToSelfThread()) {
    PostToSelf(FROM_HERE,
               NewRunnableMethod(this, &RadioManager::CollectChannel, channel));
    return;
  }
  if (!channel)
    return;
  const long channel_id = channel->channel_id();
  // The list and the observers follow only after |collected_| has accepted the change; on failure
  // both stay as they were.
  if (!collected_->CollectChannel(channel_id))
    return;
  // A channel collected twice is listed once, though observers are told each time.
  if (!collected_list_.Find(channel_id))
    collected_list_.Append(channel);
  Announce([channel_id](RadioChannelChangedObserver* observer) {
    observer->OnRadioChannelAdded(channel_id, kRadioChannelCollected);
  });
}

void RadioManager::CancelCollectedChannel(long channel_id) {
  if (!BelongsToSelfThread()) {
    PostToSelf(FROM_HERE,
               NewRunnableMethod(this, &RadioManager::CancelCollectedChannel,
                                 channel_id));
    return;
  }
  // A refused cancellation leaves the channel in the list, with no announcement.
  if (!collected_->CancelCollectedChannel(channel_id))
    return;
  collected_list_.Remove(channel_id);
  Announce([channel_id](RadioChannelChangedObserver* observer) {
    observer->OnRadioChannelDeleted(channel_id, kRadioChannelCollected);
  });
}

void RadioManager::RefreshHistoryChannelList() {
  if (!BelongsToSelfThread()) {
    PostToSelf(FROM_HERE, NewRunnableMethod(
                              this, &RadioManager::RefreshHistoryChannelList));
    return;
  }
  std::vector<long> ids;
  // Announces what is in memory without reading the table again; an empty history is announced as
  // an empty id list.
  for (const RadioChannelPtr& channel : history_list_.channels())
    ids.push_back(channel->channel_id());
  Announce([ids](RadioChannelChangedObserver* observer) {
    observer->OnRadioChannelLoaded(ids, kRadioChannelHistory);
  });
}

void RadioManager::ClearChannelList(RadioChannelType type) {
  if (!BelongsToSelfThread()) {
    PostToSelf(FROM_HERE,
               NewRunnableMethod(this, &RadioManager::ClearChannelList, type));
    return;
  }
  List(type)->Clear();
  Announce([type](RadioChannelChangedObserver* observer) {
    observer->OnRadioChannelClean(type);
  });
}

void RadioManager::OnLoginResult(UserLogin login,
                                 int result,
                                 std::wstring message) {
  if (!BelongsToSelfThread()) {
    // A lambda is used because OnLoginResult is overloaded, and its bare address would not tell
    // NewRunnableMethod which one is meant.
    PostToSelf(FROM_HERE,
               baseutils::NewFunctionTask([this, login, result, message] {
                 OnLoginResult(login, result, message);
               }));
    return;
  }
  // Any result but 1 leaves the current user id and collected channels untouched.
  if (result != 1)
    return;
  // A login replaces the collected channels: another user's (a switch
  // without a logout) must not stay beside them, and the same user's again
  // would be doubled.
  if (collected_list_.size())
    ClearChannelList(kRadioChannelCollected);
  // Both copies of the user id are set before the channels are fetched, so the fetch runs for the
  // new login.
  g_login_user_id = login.user_id;
  collected_->set_user_id(static_cast<int32_t>(login.user_id));
  std::vector<RadioChannelPtr> channels;
  collected_->GetCollectedChannels(&channels);
  // Already on the manager's thread, this runs directly rather than being posted. Observers get a
  // loaded announcement even when the user has no collected channels.
  OnRadioChannelLoaded(kRadioChannelCollected, channels);
}

void RadioManager::OnLoginResult(std::shared_ptr<UserSession> session,
                                 int32_t code,
                                 const std::wstring& text) {
  // The session is converted before any change of thread, so the posted task carries a UserLogin
  // and not the session. |session| must not be null.
  OnLoginResult(UserLoginOf(*session), code, text);
}

void RadioManager::OnLogout(int32_t user_id) {
  if (!BelongsToSelfThread()) {
    PostToSelf(FROM_HERE,
               NewRunnableMethod(this, &RadioManager::OnLogout, user_id));
    return;
  }
  // From here on the program's channels report user id 0, nobody logged in. |user_id| is not
  // compared with the current login, and the history list is kept.
  g_login_user_id = 0;
  collected_->set_user_id(0);
  ClearChannelList(kRadioChannelCollected);
}
