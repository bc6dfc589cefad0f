// PlaylistManager and the user's account: the lists of the logged-in user,
// the favourites kept in step with the service, collected lists.

#include "core/playlist/playlist_manager.h"

#include <algorithm>
#include <set>
#include <utility>

#include "base/task.h"
#include "base/tracked.h"
#include "common/audio_file_type.h"
#include "common/id_generater.h"
#include "common/log_output.h"
#include "common/path_util.h"
#include "core/database/database_manager.h"
#include "core/playlist/dao_playlist.h"
#include "core/playlist/dao_playlist_item.h"
#include "core/playlist/net_playlist.h"
#include "core/playlist/net_playlist_event_handler.h"
#include "core/playlist/net_playlist_impl.h"
#include "core/playlist/online_song_resolver.h"
#include "core/songcenter/song_item_center.h"
#include "core/songurl/song_url_center.h"

namespace {

const qirvo::LogPosition kSyncResult = {0, L"PlaylistManager", 1503};

// Items the service's side makes carry this source type.
const long kServiceSourceType = 5;

}  // namespace

// Does its work on the manager's own thread: a call from elsewhere posts a copy of its arguments
// and returns at once. The session is switched first, which takes the previous user's online songs
// and collected lists down, and only then are the new user's lists requested.
void PlaylistManager::OnLoginResult(UserLogin login,
                                    int code,
                                    std::wstring message) {
  if (!BelongsToSelfThread()) {
    // OnLoginResult has two overloads, so its bare address would be ambiguous to
    // NewRunnableMethod; the call inside the lambda picks one by its arguments.
    PostToSelf(FROM_HERE,
               baseutils::NewFunctionTask([this, login, code, message] {
                 OnLoginResult(login, code, message);
               }));
    return;
  }
  // IsCurrentSession compares against login_, so from this assignment on, queued answers that
  // belong to a different session are dropped by the handlers below.
  login_ = login;
  SetCurrentSession(login_);
  // With user id 0 the old session is still cleared away, but nothing is requested and no sync is
  // announced.
  if (login_.user_id == 0)
    return;
  net_->GetCollectedPlaylist();
  wrapper_->NotifySyncBegin(login_.user_id, kFavouritesListId);
  net_->LoadFavouriteSong(false);
}

// The session must not be null: it is read here, on the calling thread, and only the UserLogin
// made from it travels on.
void PlaylistManager::OnLoginResult(std::shared_ptr<UserSession> session,
                                    int32_t code,
                                    const std::wstring& text) {
  OnLoginResult(UserLoginOf(*session), code, text);
}

void PlaylistManager::OnLogout(int32_t user_id) {
  if (!BelongsToSelfThread()) {
    PostToSelf(FROM_HERE,
               NewRunnableMethod(this, &PlaylistManager::OnLogout, user_id));
    return;
  }
  // A default-built UserLogin replaces the user's, and SetCurrentSession then clears the online
  // songs just as it does at a login.
  login_ = UserLogin();
  SetCurrentSession(login_);
}

// An answer carries the session it belongs to and may wait in the queue while the user changes.
// The handlers therefore ask this after the hop to the manager's thread, not before it.
bool PlaylistManager::IsCurrentSession(const UserSessionDef& def) const {
  return def == login_.Def();
}

void PlaylistManager::SetCurrentSession(const UserLogin& login) {
  net_->SetUserSession(login);
  dao_fav_item_->set_user_id(login.user_id);
  ClearNetPlaylists();
}

void PlaylistManager::ClearNetPlaylists() {
  for (const PlaylistPtr& list : GetPlaylistsByType(kPlaylistCollected))
    InnerDeletePlaylist(list->list_id());
  PlaylistPtr favourites = FindPlaylist(kFavouritesListId);
  if (!favourites)
    return;
  // Only songs with an online id are collected, so local favourites stay through a change of user.
  // With song 8 (MusicId 0) and song 9 (MusicId 777) in the list, only 9 leaves.
  std::vector<long> online_ids;
  for (const PlaylistItemPtr& item : OnlineFavouriteItems(favourites))
    online_ids.push_back(item->SongId);
  if (online_ids.empty())
    return;
  // The items leave the list only: every user's rows stay for the next
  // login, and the table already names the new user, whose rows these
  // deletes would have been.
  wrapper_->NotifySongItemDeleted(kFavouritesListId, -1, kOperationBegin);
  favourites->RemoveItems(online_ids, [this](const PlaylistItemPtr& item) {
    wrapper_->NotifySongItemDeleted(item->ListId, item->SongId, kOperationItem);
  });
  wrapper_->NotifySongItemDeleted(kFavouritesListId, -1, kOperationEnd);
}

// Picks the items whose song the song center knows under a nonzero MusicId. The result is a
// separate vector, so callers may change the list while they walk it.
std::vector<PlaylistItemPtr> PlaylistManager::OnlineFavouriteItems(
    const PlaylistPtr& list) {
  std::vector<PlaylistItemPtr> items;
  std::shared_ptr<Iterator<PlaylistItem>> it = list->CreateIterator();
  for (it->First(); !it->IsDone(); it->Next()) {
    PlaylistItemPtr item = it->CurrentItem();
    SongItem song;
    if (songs_->GetSongItemCopy(item->SongId, &song) && song.MusicId != 0)
      items.push_back(item);
  }
  return items;
}

// Builds an item in memory only; storing the row and appending it to a list are left to the
// caller. source is -1 for favourites and the service's list id for collected lists.
PlaylistItemPtr PlaylistManager::MakeServiceItem(long list_id,
                                                 long song_id,
                                                 long source) {
  auto item = std::make_shared<PlaylistItem>();
  item->ListId = list_id;
  item->SongId = song_id;
  item->SortId = -1;
  item->SourceListId = source;
  item->SourceType = kServiceSourceType;
  item->AddTime = GenerateTimeId();
  return item;
}

// Makes the table agree with the service's list and tells the caller what changed; the list in
// memory is left to the caller. With rows for songs 5 and 6 and song_ids {6, 7}, row 5 is deleted
// and goes to removed, 6 is kept, 7 gets a new row and goes to added, and merged holds 6 and 7. An
// empty song_ids would delete every row passed in, which is why both callers return before that.
void PlaylistManager::MergeFavouriteSongs(
    const std::vector<PlaylistItemPtr>& rows,
    const std::vector<long>& song_ids,
    std::map<int64_t, PlaylistItemPtr>* merged,
    std::vector<long>* removed,
    std::vector<PlaylistItemPtr>* added) {
  const std::set<long> listed(song_ids.begin(), song_ids.end());
  std::vector<PlaylistItemPtr> kept;
  for (const PlaylistItemPtr& row : rows) {
    if (listed.count(row->SongId)) {
      kept.push_back(row);
    } else {
      dao_fav_item_->DeleteItemRow(*row);
      removed->push_back(row->SongId);
    }
  }
  for (long song_id : song_ids) {
    auto found = std::find_if(kept.begin(), kept.end(),
                              [song_id](const PlaylistItemPtr& row) {
                                return row->SongId == song_id;
                              });
    if (found != kept.end()) {
      // A kept row goes in under its stored AddTime, so it holds its place in the order however
      // the service sorts its list.
      merged->insert(std::make_pair((*found)->AddTime, *found));
      continue;
    }
    PlaylistItemPtr item = MakeServiceItem(kFavouritesListId, song_id, -1);
    dao_fav_item_->InsertItem(*item);
    merged->insert(std::make_pair(item->AddTime, item));
    added->push_back(item);
  }
}

// Rebuilds the whole favourites list from the stored rows, the service's list and whatever the
// list still shows, where OnFavouriteSongListSync applies only the differences.
void PlaylistManager::OnFavouriteSongListLoaded(UserSessionDef def,
                                                std::vector<long> song_ids) {
  if (!BelongsToSelfThread()) {
    PostToSelf(FROM_HERE, NewRunnableMethod(
                              this, &PlaylistManager::OnFavouriteSongListLoaded,
                              def, song_ids));
    return;
  }
  std::vector<long> removed;
  std::vector<PlaylistItemPtr> added;
  // Built before the early returns, so the guard's destructor runs on each way out. It is declared
  // after the two vectors it points to, and is therefore destroyed before them and sees them as
  // filled by then. The other favourites handlers rely on the same order.
  SyncEndGuard guard(wrapper_, static_cast<uint32_t>(def.user_id),
                     kFavouritesListId, &removed, &added);
  if (!IsCurrentSession(def) || song_ids.empty())
    return;
  // rows is filled through a reference and read straight after, so the callback has to have run by
  // the time LoadAllItems returns.
  std::vector<PlaylistItemPtr> rows;
  dao_fav_item_->LoadAllItems(DAOPlaylistItem::ItemListCallback(
      [&rows](const DAOPlaylistItem::ItemList& all) { rows = all; }));
  std::map<int64_t, PlaylistItemPtr> merged;
  MergeFavouriteSongs(rows, song_ids, &merged, &removed, &added);
  if (merged.empty())
    return;
  PlaylistPtr favourites = FindPlaylist(kFavouritesListId);
  if (!favourites)
    return;
  std::vector<PlaylistItemPtr> shown;
  favourites->Clear(&shown);
  // Items still on show, such as the local songs ClearNetPlaylists leaves, join the merge instead
  // of being lost with Clear. insert does not overwrite, so where an AddTime is already present
  // the merged entry stays.
  if (!shown.empty()) {
    wrapper_->NotifySongItemDeleted(kFavouritesListId, -1, kOperationCleared);
    for (const PlaylistItemPtr& item : shown)
      merged.insert(std::make_pair(item->AddTime, item));
  }
  wrapper_->NotifySongItemLoaded(kFavouritesListId, -1, kOperationBegin);
  // The map walks in ascending AddTime, and that becomes the order of the list and of the reports.
  for (const auto& entry : merged) {
    favourites->AppendItem(entry.second);
    wrapper_->NotifySongItemLoaded(kFavouritesListId, entry.second->SongId,
                                   kOperationItem);
  }
  wrapper_->NotifySongItemLoaded(kFavouritesListId, -1, kOperationEnd);
}

void PlaylistManager::OnFavouriteSongListSync(UserSessionDef def,
                                              std::vector<long> song_ids) {
  if (!BelongsToSelfThread()) {
    PostToSelf(FROM_HERE, NewRunnableMethod(
                              this, &PlaylistManager::OnFavouriteSongListSync,
                              def, song_ids));
    return;
  }
  std::vector<long> removed;
  std::vector<PlaylistItemPtr> added;
  SyncEndGuard guard(wrapper_, static_cast<uint32_t>(def.user_id),
                     kFavouritesListId, &removed, &added);
  if (!IsCurrentSession(def) || song_ids.empty())
    return;
  PlaylistPtr favourites = FindPlaylist(kFavouritesListId);
  if (!favourites)
    return;
  std::map<int64_t, PlaylistItemPtr> merged;
  // Only online items are compared. A local song has no online id and so would count as removed if
  // it were passed in here.
  MergeFavouriteSongs(OnlineFavouriteItems(favourites), song_ids, &merged,
                      &removed, &added);
  if (merged.empty())
    return;
  // The last argument is false because MergeFavouriteSongs has already deleted these rows;
  // OnFavouriteSongListDeleted, where no row has gone yet, passes true.
  if (!removed.empty())
    DeleteSongsFromList(kFavouritesListId, removed, false, false);
  if (!added.empty()) {
    wrapper_->NotifySongItemAdded(kFavouritesListId, -1, kOperationBegin);
    for (const PlaylistItemPtr& item : added) {
      // The row is in the table already, so only the list in memory and its listeners have to
      // catch up.
      favourites->AppendItem(item);
      wrapper_->NotifySongItemAdded(kFavouritesListId, item->SongId,
                                    kOperationItem);
    }
    wrapper_->NotifySongItemAdded(kFavouritesListId, -1, kOperationEnd);
  }
  qirvo::WriteLog(kSyncResult,
                  L"本次“我的最爱”同步结果：取消收藏%u条，增加收藏%u条",
                  static_cast<unsigned>(removed.size()),
                  static_cast<unsigned>(added.size()));
}

// Takes the service's music ids, not song ids as the two handlers above do, so each one has to be
// translated through the song center first.
void PlaylistManager::OnFavouriteSongListAdded(UserSessionDef def,
                                               std::vector<long> music_ids) {
  if (!BelongsToSelfThread()) {
    PostToSelf(FROM_HERE, NewRunnableMethod(
                              this, &PlaylistManager::OnFavouriteSongListAdded,
                              def, music_ids));
    return;
  }
  std::vector<long> removed;
  std::vector<PlaylistItemPtr> added;
  SyncEndGuard guard(wrapper_, static_cast<uint32_t>(def.user_id),
                     kFavouritesListId, &removed, &added);
  if (!IsCurrentSession(def) || music_ids.empty())
    return;
  PlaylistPtr favourites = FindPlaylist(kFavouritesListId);
  if (!favourites)
    return;
  wrapper_->NotifySongItemAdded(kFavouritesListId, -1, kOperationBegin);
  for (long music_id : music_ids) {
    long song_id = -1;
    // Ids the song center doesn't know are skipped, and so are songs already in the list. That
    // covers repeats too: for {777, 777} the second finds the item the first one appended.
    if (!songs_->FindSongItem(music_id, &song_id) ||
        favourites->IndexOf(song_id) >= 0)
      continue;
    PlaylistItemPtr item = MakeServiceItem(kFavouritesListId, song_id, -1);
    favourites->AppendItem(item);
    dao_fav_item_->InsertItem(*item);
    wrapper_->NotifySongItemAdded(kFavouritesListId, song_id, kOperationItem);
    added.push_back(item);
  }
  wrapper_->NotifySongItemAdded(kFavouritesListId, -1, kOperationEnd);
}

void PlaylistManager::OnFavouriteSongListDeleted(UserSessionDef def,
                                                 std::vector<long> music_ids) {
  if (!BelongsToSelfThread()) {
    PostToSelf(
        FROM_HERE,
        NewRunnableMethod(this, &PlaylistManager::OnFavouriteSongListDeleted,
                          def, music_ids));
    return;
  }
  std::vector<long> removed;
  std::vector<PlaylistItemPtr> added;
  SyncEndGuard guard(wrapper_, static_cast<uint32_t>(def.user_id),
                     kFavouritesListId, &removed, &added);
  if (!IsCurrentSession(def) || music_ids.empty())
    return;
  // Translates music ids into song ids; one without a song in the center has nothing to remove and
  // is left out.
  for (long music_id : music_ids) {
    long song_id = -1;
    if (songs_->FindSongItem(music_id, &song_id))
      removed.push_back(song_id);
  }
  DeleteSongsFromList(kFavouritesListId, removed, false, true);
}

// Works in two passes, so that listeners have heard of every new list before the first song of one
// is reported. With full set, a single report names all the lists, even when there are none;
// otherwise each list is reported by itself.
void PlaylistManager::OnGetCollectedPlaylist(
    UserSessionDef def,
    std::vector<CollectedPlaylistDetailPtr> details,
    bool full) {
  if (!BelongsToSelfThread()) {
    PostToSelf(FROM_HERE,
               NewRunnableMethod(this, &PlaylistManager::OnGetCollectedPlaylist,
                                 def, details, full));
    return;
  }
  if (!IsCurrentSession(def))
    return;
  std::vector<long> new_ids;
  for (const CollectedPlaylistDetailPtr& detail : details) {
    const long list_id =
        CreatePlaylist(detail->name, kPlaylistCollected, detail->msgId);
    if (!full)
      wrapper_->NotifyPlaylistAdded(list_id);
    new_ids.push_back(list_id);
  }
  if (full)
    wrapper_->NotifyPlaylistLoaded(new_ids);
  for (const CollectedPlaylistDetailPtr& detail : details) {
    if (detail->songIds.empty())
      continue;
    // The list is found again by the msgId it was created under. Lists without songs were skipped
    // above and get no begin and end pair.
    PlaylistPtr list = InnerGetPlaylistByNetlistId(detail->msgId);
    if (!list)
      continue;
    const long list_id = list->list_id();
    wrapper_->NotifySongItemLoaded(list_id, -1, kOperationBegin);
    for (long song_id : detail->songIds) {
      list->AppendItem(MakeServiceItem(list_id, song_id, detail->msgId));
      wrapper_->NotifySongItemLoaded(list_id, song_id, kOperationItem);
    }
    wrapper_->NotifySongItemLoaded(list_id, -1, kOperationEnd);
  }
}

void PlaylistManager::OnPlaylistCancelCollected(UserSessionDef def,
                                                std::vector<long> msg_ids) {
  if (!BelongsToSelfThread()) {
    PostToSelf(FROM_HERE, NewRunnableMethod(
                              this, &PlaylistManager::OnPlaylistCancelCollected,
                              def, msg_ids));
    return;
  }
  if (!IsCurrentSession(def))
    return;
  // These are the service's ids; one that matches no list here is passed over.
  for (long msg_id : msg_ids) {
    if (PlaylistPtr list = InnerGetPlaylistByNetlistId(msg_id))
      InnerDeletePlaylist(list->list_id());
  }
}

// Only asks the service to drop the list and leaves the local one standing;
// OnPlaylistCancelCollected is where dropped lists are deleted. The lookup runs after the hop, so
// a list deleted meanwhile causes no request.
void PlaylistManager::DeleteCollectedPlaylist(long list_id) {
  if (!BelongsToSelfThread()) {
    PostToSelf(FROM_HERE,
               NewRunnableMethod(
                   this, &PlaylistManager::DeleteCollectedPlaylist, list_id));
    return;
  }
  if (PlaylistPtr list = FindPlaylist(list_id))
    net_->DeleteCollectedPlaylist(list->song_list_id());
}

// msg_id is the service's id, as no local list need exist yet; OnGetCollectedPlaylist creates the
// lists.
void PlaylistManager::CollectPlaylist(long msg_id) {
  if (!BelongsToSelfThread()) {
    PostToSelf(FROM_HERE, NewRunnableMethod(
                              this, &PlaylistManager::CollectPlaylist, msg_id));
    return;
  }
  net_->CollectPlaylist(msg_id);
}

void PlaylistManager::SyncPlaylist(long list_id) {
  if (!BelongsToSelfThread()) {
    PostToSelf(FROM_HERE, NewRunnableMethod(
                              this, &PlaylistManager::SyncPlaylist, list_id));
    return;
  }
  // Announced before the request goes out, so that listeners hear of the beginning before any
  // result of it.
  wrapper_->NotifySyncBegin(login_.user_id, kFavouritesListId);
  net_->LoadFavouriteSong(true);
}
