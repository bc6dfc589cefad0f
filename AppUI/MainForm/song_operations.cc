/*
 * Carries out the listener's song commands by combining the managers and hooks of the current
 * service set, each of which may be missing and is tested before use. Songs travel as vectors of
 * ids: a list is first collected into ids in playing order, then handed to one of the add
 * functions together with its source. Adding to the playing list can also make that list the play
 * queue and start the first id. Commands that need an account go through EnsureUserLogin, which
 * may run a dialog before the command continues.
 */
#include "AppUI/MainForm/song_operations.h"

#include <algorithm>

#include "AppUI/ListPanelBase/ListAdapter/playinglist_data_adapter.h"
#include "AppUI/MainForm/operation_services.h"
#include "base/scoped_observer.h"
#include "core/Radio/radio_channel.h"
#include "core/Radio/radio_manager.h"
#include "core/download/download_manager.h"
#include "core/playcontrol/play_manager.h"
#include "core/playlist/playlist_manager.h"
#include "core/songcenter/song_item_center.h"
#include "core/user/user_manager.h"
#include "core/user/user_observers.h"
#include "ui_framework/widgets/buttons/check_box_button.h"

namespace {

const long kPlayingList = PlaylistManager::kPlayingListId;
const long kLocalMusicList = PlaylistManager::kLocalMusicListId;
const long kDownloadsList = PlaylistManager::kDownloadsListId;
const long kFavouritesList = PlaylistManager::kFavouritesListId;
// The source types stored with added items.
const long kFromPlaylist = 2;
const long kFromDownloads = 3;

// Hears whether a login result arrived while the login dialog ran; takes
// itself out of the login observers when it goes.
class LoginSync : public LoginEventObserver {
 public:
  explicit LoginSync(UserManager* users) {
    if (users) {
      logins_.Add(users, &UserManager::AddLoginObserver,
                  &UserManager::RemoveLoginObserver);
    }
  }
  void OnLoginResult(std::shared_ptr<UserSession> session,
                     int32_t code,
                     const std::wstring& text) override {
    signalled_ = true;
  }
  void OnLogout(int32_t user_id) override {}
  bool signalled() const { return signalled_; }

 private:
  bool signalled_ = false;
  base::ScopedObserver<LoginEventObserver> logins_{this};
};

SongSource Source(long list_id, long type) {
  SongSource source;
  source.SourceListId = list_id;
  source.SourceType = type;
  return source;
}

// Without the hook the queue counts as a list, so going back stays allowed.
bool IsRadioQueue(const OperationServices& services) {
  return services.queue_type && services.queue_type() == 1;
}

void MarkSkipped(const OperationServices& services) {
  if (services.mark_skipped)
    services.mark_skipped();
}

// A non-zero MusicId marks a song as online. One such song is enough; ids that yield no song item
// are passed over.
bool HasOnlineSong(const OperationServices& services,
                   const std::vector<long>& ids) {
  if (!services.songs)
    return false;
  for (const SongItemPtr& song : services.songs->FindSongItems(ids)) {
    if (song && song->MusicId != 0)
      return true;
  }
  return false;
}

}  // namespace

void TogglePlayPause(velk_ui::CheckBoxButton* button) {
  // The set is returned by value; binding it to a const reference keeps that copy alive to the end
  // of the function.
  const OperationServices& services = CurrentOperationServices();
  PlayManager* player = services.player;
  if (!player)
    return;
  switch (player->GetPlayState()) {
    // A song that is still opening is left alone, so a second press neither pauses nor restarts
    // it.
    case kPlayStateOpening:
      return;
    case kPlayStatePlaying:
      player->Pause();
      return;
    case kPlayStateStopped: {
      PlaylistPtr list =
          services.lists ? services.lists->GetPlaylist(kPlayingList) : nullptr;
      const bool empty = !list || list->GetItemCount() == 0;
      // Both conditions are needed: with an empty playing list there may still be a current song,
      // and Play is then called for it.
      if (empty && player->GetPlayingSong() == -1) {
        // SetCheckState repaints the button when its look changes.
        if (button)
          button->SetCheckState(0);
        return;
      }
      break;
    }
    default:
      break;
  }
  player->Play();
}

void PlayPreviousSong() {
  const OperationServices& services = CurrentOperationServices();
  // Leaves before MarkSkipped, so a song that goes on playing is not marked as skipped.
  if (IsRadioQueue(services) || !services.player)
    return;
  MarkSkipped(services);
  services.player->PlayPrev();
}

void PlayNextSong() {
  const OperationServices& services = CurrentOperationServices();
  if (!services.player)
    return;
  // Marked before the move, while the song being left is still the playing one.
  MarkSkipped(services);
  services.player->PlayNext(true);
}

bool EnsureUserLogin() {
  const OperationServices& services = CurrentOperationServices();
  if (services.logged_in && services.logged_in())
    return true;
  LoginSync sync(services.users);
  // The dialog's return value is ignored; |logged_in| is asked again below, and without that hook
  // the answer is false even after a login.
  if (services.show_login)
    services.show_login(0);
  // The login result is delivered on this thread while the dialog's loop
  // runs, so it has arrived or never will: waiting for it here could only
  // hang the window. Whether someone is logged in now is the answer.
  return services.logged_in && services.logged_in();
}

void PlayWholeList(long list_id, bool clear, bool play) {
  const OperationServices& services = CurrentOperationServices();
  std::vector<long> ids;
  // Downloads are read from the download tasks, not from a playlist, and keep the order of the
  // task iterator. If no task qualifies, the empty id list makes the add below return before it
  // clears anything.
  if (list_id == kDownloadsList) {
    if (!services.downloads)
      return;
    std::shared_ptr<Iterator<DownloadTask>> tasks =
        services.downloads->GetDownloadTaskIterator();
    for (tasks->First(); !tasks->IsDone(); tasks->Next()) {
      std::shared_ptr<DownloadTask> task = tasks->CurrentItem();
      if (task->FileSize != 0 && task->IsComplete())
        ids.push_back(task->SongId);
    }
    AddSongsToPlayingList(ids, Source(kDownloadsList, kFromDownloads), clear,
                          play);
    return;
  }
  // Unsorted collection puts each id in front of the earlier ones, so favourites stored as 1, 2, 3
  // come out as 3, 2, 1, and with |play| song 3 starts.
  CollectSongIdsOfPlaylist(list_id, &ids, list_id != kFavouritesList);
  AddSongsToPlayingList(ids, Source(list_id, kFromPlaylist), clear, play);
}

bool AddAllSongsOfListToList(long source_list_id, long target_list_id) {
  std::vector<long> ids;
  CollectSongIdsOfPlaylist(source_list_id, &ids,
                           source_list_id != kFavouritesList);
  return AddSongsToPlaylist(ids, Source(source_list_id, kFromPlaylist),
                            target_list_id);
}

namespace {

// The shared body of the two public functions below. |wait_for_row| decides whether a newly added
// song starts once its row has reached the adapter or at once.
void AddToPlayingList(const std::vector<long>& ids,
                      const SongSource& source,
                      bool clear,
                      bool play,
                      bool wait_for_row) {
  const OperationServices& services = CurrentOperationServices();
  PlaylistManager* lists = services.lists;
  // Must come before the clearing: an empty |ids| leaves the playing list as it was, and the
  // front() calls below need at least one id.
  if (ids.empty() || !lists)
    return;
  // Clearing precedes the check for an existing copy, so a song that was on the old list is added
  // again and not taken as present.
  if (clear)
    lists->ClearPlaylist(kPlayingList);
  // Only a lone song is checked here; a batch goes to AddSong whole.
  const bool already =
      ids.size() == 1 && lists->IsExistsSong(kPlayingList, ids.front());
  if (!already)
    lists->AddSong(kPlayingList, ids, source);
  if (!play || !services.player || !services.playing_list)
    return;
  std::shared_ptr<PlayinglistDataAdapter> adapter = services.playing_list();
  if (!adapter)
    return;
  // This shared_ptr points at the adapter's PlayQueue base but shares ownership of the adapter
  // itself. The queue is set before playing, so a radio channel that was the queue gives way to
  // the list.
  services.player->SetPlayQueue(std::shared_ptr<PlayQueue>(
      adapter, static_cast<PlayQueue*>(adapter.get())));
  if (already || !wait_for_row)
    services.player->PlaySong(ids.front());
  else
    adapter->PlayWhenLoaded(ids.front());
}

}  // namespace

void AddSongsToPlayingList(const std::vector<long>& ids,
                           const SongSource& source,
                           bool clear,
                           bool play) {
  AddToPlayingList(ids, source, clear, play, true);
}

void AddSongsToPlayingListAndPlayNow(const std::vector<long>& ids,
                                     const SongSource& source) {
  AddToPlayingList(ids, source, false, true, false);
}

bool AddSongsToPlaylist(const std::vector<long>& ids,
                        const SongSource& source,
                        long target_list_id) {
  const OperationServices& services = CurrentOperationServices();
  // The tests run from cheap to intrusive, so the dialog appears only for favourites with an
  // online song among them. The batch is all or nothing: one online song and a refused login keep
  // the local songs out too.
  if (target_list_id == kFavouritesList && HasOnlineSong(services, ids) &&
      !EnsureUserLogin()) {
    return false;
  }
  if (services.lists)
    services.lists->AddSong(target_list_id, ids, source);
  return true;
}

void CollectOnlinePlaylist(long server_list_id) {
  PlaylistManager* lists = CurrentOperationServices().lists;
  // A list already collected under this server id is not collected twice.
  if (lists && !lists->GetPlaylistByNetlistId(server_list_id))
    lists->CollectPlaylist(server_list_id);
}

void AddSongFilesToPlaylist(long list_id, std::vector<std::wstring>* paths) {
  const OperationServices& services = CurrentOperationServices();
  if (services.is_music_file) {
    paths->erase(std::remove_if(paths->begin(), paths->end(),
                                [&services](const std::wstring& path) {
                                  return !services.is_music_file(path);
                                }),
                 paths->end());
  }
  // Recurses one level at most, since the inner call is for the local music itself.
  if (list_id != kLocalMusicList)
    AddSongFilesToPlaylist(kLocalMusicList, paths);
  if (services.lists)
    services.lists->AddSong(list_id, *paths, false);
}

// Adds to |ids| without clearing it, so ids already there take part in the ordering. An unknown
// list leaves |ids| unchanged.
void CollectSongIdsOfPlaylist(long list_id,
                              std::vector<long>* ids,
                              bool sorted) {
  PlaylistManager* lists = CurrentOperationServices().lists;
  PlaylistPtr list = lists ? lists->GetPlaylist(list_id) : nullptr;
  if (!list)
    return;
  std::shared_ptr<Iterator<PlaylistItem>> items = list->CreateIterator();
  for (items->First(); !items->IsDone(); items->Next())
    InsertItemIdSorted(ids, sorted, *items->CurrentItem(), list.get());
}

void InsertItemIdSorted(std::vector<long>* ids,
                        bool sorted,
                        const PlaylistItem& item,
                        Playlist* playlist) {
  if (!sorted) {
    ids->insert(ids->begin(), item.SongId);
    return;
  }
  // Walks back to the last id with a smaller, non-negative sort id and inserts behind it, or at
  // the front if there is none. Items A, B, C, D with sort ids 2, 0, -1, 1 give A; B A; C B A;
  // then D passes A and stops at B: C B D A. Of two equal sort ids the later item lands first.
  // Items arriving in ascending order stop at the first comparison.
  for (size_t i = ids->size(); i > 0; --i) {
    long sort_id = -1;
    // An id the playlist has no sort id for cannot serve as an anchor and is stepped over.
    if (!playlist->GetItemSortId((*ids)[i - 1], &sort_id))
      continue;
    if (sort_id >= 0 && sort_id != item.SortId && sort_id < item.SortId) {
      ids->insert(ids->begin() + i, item.SongId);
      return;
    }
  }
  ids->insert(ids->begin(), item.SongId);
}

// |channel| must not be null. True means that someone is logged in, also when the channel was
// collected before.
bool CollectRadioChannel(std::shared_ptr<RadioChannel> channel) {
  if (!EnsureUserLogin())
    return false;
  RadioManager* radio = CurrentOperationServices().radio;
  if (radio &&
      !radio->FindChannel(channel->channel_id(), kRadioChannelCollected)) {
    radio->CollectChannel(channel);
  }
  return true;
}

void PlayRadioChannel(long song_id, std::shared_ptr<RadioChannel> channel) {
  const OperationServices& services = CurrentOperationServices();
  PlayManager* player = services.player;
  if (!player || !channel)
    return;
  std::shared_ptr<PlayQueue> current = player->GetPlayQueue();
  // Channels are compared by queue id, so another object for the same channel counts as the
  // current queue and causes no switch, pause report or history entry.
  if (!current || current->GetQueueId() != channel->GetQueueId()) {
    if (current && current->queue_type() == kPlayQueueForwardOnly &&
        services.radio) {
      // The queue being left is known only as a PlayQueue, so its channel is looked up by id,
      // first among the collected ones, then in the history, and told of the pause before the
      // switch.
      RadioChannelPtr old = services.radio->FindChannel(current->GetQueueId(),
                                                        kRadioChannelCollected);
      if (!old) {
        old = services.radio->FindChannel(current->GetQueueId(),
                                          kRadioChannelHistory);
      }
      if (old)
        old->ReportPause();
    }
    if (services.radio)
      services.radio->AddHistoryChannel(channel);
    if (song_id == -1) {
      player->PlayAQueue(channel);
      return;
    }
    player->SetPlayQueue(channel);
  } else if (song_id == -1) {
    player->Play();
    return;
  }
  // Reached only with a specific song, whether the channel has just become the queue or already
  // was.
  player->SetWillPlaySong(song_id, 0);
  player->PlaySong(song_id);
}
