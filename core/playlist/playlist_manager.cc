/*
 * Runs playlist commands on a single thread: a call made elsewhere posts itself or a worker
 * method, and the pass on that thread does the work. A change goes to the list in memory and to a
 * table through a DAO, then out through the observer wrapper, with item changes usually bracketed
 * by begin and end steps. Loading applies the lists before the items, because each item row is
 * attached by looking its list up. Favourites are split by online id: songs without one change at
 * once, the others go to the service client first. The playlist vector and its id-to-position map
 * must change together.
 */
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
#include "core/database/command_batch.h"
#include "core/database/database_manager.h"
#include "core/playlist/dao_playlist.h"
#include "core/playlist/dao_playlist_item.h"
#include "core/playlist/net_playlist.h"
#include "core/playlist/net_playlist_event_handler.h"
#include "core/playlist/net_playlist_impl.h"
#include "core/playlist/online_song_resolver.h"
#include "core/playlist/sort_id_shift.h"
#include "core/songcenter/song_item_center.h"
#include "core/songurl/song_url_center.h"

namespace {

const qirvo::LogPosition kWillAddFiles = {3, L"PlaylistManager", 421};
const qirvo::LogPosition kAddedFiles = {3, L"PlaylistManager", 468};

// Rows handed over from the database thread.
template <typename T>
struct LockedRows {
  // Guards |rows|: the load callback appends under it on the database thread, and the manager's
  // thread swaps the rows out under it.
  base::Lock lock;
  std::vector<T> rows;
};

// Serves two purposes: an empty playlist table is filled from these entries, and a loaded list
// with one of these ids gets its name from here.
struct BuiltInList {
  long list_id;
  PlaylistType type;
  const wchar_t* name;
};

// Room for the begin and end steps of this many lists is made up front.
constexpr size_t kLoadedListsGuess = 16;

const BuiltInList kBuiltInLists[] = {
    {PlaylistManager::kPlayingListId, kPlaylistPlaying, L"播放列表"},
    {PlaylistManager::kLocalMusicListId, kPlaylistLocalMusic, L"本地音乐"},
    {PlaylistManager::kDownloadsListId, kPlaylistDownloads, L"我的下载"},
    {PlaylistManager::kFavouritesListId, kPlaylistFavourites, L"我的最爱"},
};

// The text from the last dot of the file's base name, or empty.
std::wstring FileExtension(const std::wstring& path) {
  size_t slash = path.find_last_of(L"/\\");
  size_t dot = path.rfind(L'.');
  // A dot before the last separator belongs to a folder name. In D:\my.music\track the dot is at 5
  // and the last separator at 11, so the result is empty, while a.b.mp3 gives .mp3.
  if (dot == std::wstring::npos || (slash != std::wstring::npos && dot < slash))
    return std::wstring();
  return path.substr(dot);
}

// A new row of |list_id| for |song_id|, added now, after the list's others.
std::shared_ptr<PlaylistItem> NewListRow(long list_id,
                                         long song_id,
                                         const SongSource& source) {
  auto item = std::make_shared<PlaylistItem>();
  item->ListId = list_id;
  item->SongId = song_id;
  item->SortId = -1;
  item->SourceListId = source.SourceListId;
  item->SourceType = source.SourceType;
  item->AddTime = GenerateTimeId();
  return item;
}

}  // namespace

PlaylistManager::PlaylistManager()
    : PlaylistManager(DatabaseManager::GetInstance(),
                      SongItemCenter::GetInstance(),
                      SongUrlCenter::GetInstance()) {}

// The handler is made before the client, which is given a raw pointer to it, and the member order
// destroys the handler after the client. |login_| is still the anonymous login here, so the
// favourites DAO starts with that login's user id until another one is set.
PlaylistManager::PlaylistManager(DatabaseManager* database,
                                 SongItemCenter* songs,
                                 SongUrlCenter* urls)
    : baseutils::ThreadInSelf("PlaylistManagerThread"),
      database_(database),
      songs_(songs),
      ids_(IdGenerater::GetInstance()),
      dao_playlist_(std::make_shared<DAOPlaylist>()),
      dao_item_(std::make_shared<DAOPlaylistItem>()),
      dao_fav_item_(std::make_shared<DAOOnlineFavItem>()),
      wrapper_(std::make_shared<PlaylistObserverWrapper>()) {
  database_->InitTable(dao_playlist_);
  database_->InitTable(dao_item_);
  database_->InitTable(dao_fav_item_);
  dao_fav_item_->set_user_id(login_.user_id);
  net_handler_ = std::make_unique<NetPlaylistEventHandler>(this);
  net_impl_ = std::make_unique<NetPlaylistImpl>(
      net_handler_.get(), std::make_shared<SongModelResolver>(songs, urls));
  net_ = net_impl_.get();
  songs_->AddObserver(wrapper_.get());
}

PlaylistManager::~PlaylistManager() {
  // The song center was given a raw pointer to the wrapper, so the registration has to end before
  // the wrapper can go.
  songs_->RemoveObserver(wrapper_.get());
  // Queued commands still reach intact members.
  StopThread();
  // Results arriving now find the thread gone; none reaches the handler
  // once the client is gone.
  net_impl_.reset();
}

void PlaylistManager::WaitForIdle() {
  // The empty task is queued behind whatever was posted before it, so its completion means that
  // the earlier tasks have run.
  RunAndWait(FROM_HERE, [] {});
}

void PlaylistManager::PostForTesting(std::function<void()> work) {
  PostToSelf(FROM_HERE, baseutils::NewFunctionTask(std::move(work)));
}

void PlaylistManager::LoadPlaylists() {
  if (!BelongsToSelfThread()) {
    PostToSelf(FROM_HERE,
               NewRunnableMethod(this, &PlaylistManager::LoadPlaylists));
    return;
  }
  // Rows are collected on the database thread and taken in here, so that
  // no lookup runs there (the song center may need that thread itself).
  // Both tables are read in one visit: the lists' read is queued without
  // waiting, and the wait for the items covers it, as the database thread
  // runs its queue in order.
  auto list_rows = std::make_shared<LockedRows<PlaylistPtr>>();
  // The callback holds its own reference to |list_rows|, so the buffer stays valid on the database
  // thread however long this read remains queued.
  dao_playlist_->LoadAllItems(
      DAOPlaylist::ItemCallback([list_rows](const PlaylistPtr& row) {
        base::AutoLock hold(list_rows->lock);
        list_rows->rows.push_back(row);
      }),
      DAOPlaylist::kDontWait);
  DAOPlaylistItem::RecordPieces item_rows = ReadItemRows();
  std::vector<PlaylistPtr> rows;
  {
    base::AutoLock hold(list_rows->lock);
    rows.swap(list_rows->rows);
  }
  std::vector<long> loaded_ids;
  for (const PlaylistPtr& playlist : rows)
    OnPlaylistRowLoaded(playlist, &loaded_ids);
  // The built-in lists are made only when no list at all was loaded. CreatePlaylist picks the
  // fixed id from the type, stores the row and appends the list, so the items applied below can
  // already find it.
  if (loaded_ids.empty()) {
    for (const BuiltInList& list : kBuiltInLists)
      loaded_ids.push_back(CreatePlaylist(list.name, list.type, -1));
  }
  // Sent ahead of the item steps, so that observers hear of a list before they hear of its songs.
  wrapper_->NotifyPlaylistLoaded(loaded_ids);
  ApplyItemRows(std::move(item_rows));
}

void PlaylistManager::OnPlaylistRowLoaded(const PlaylistPtr& playlist,
                                          std::vector<long>* loaded_ids) {
  const long list_id = playlist->list_id();
  // A second row cannot share the key; a damaged table is not trusted.
  if (list_index_.count(list_id))
    return;
  // Tells the id source about an id already in use, since CreatePlaylist later draws the ids of
  // user lists from the same source.
  ids_->UpdatePlaylistId(static_cast<int>(list_id));
  // The name in the table above wins over the stored one. Only the object in memory is corrected
  // here; unlike ReplacePlaylistName, this writes no row.
  for (const BuiltInList& list : kBuiltInLists) {
    if (list.list_id == list_id && playlist->GetName() != list.name)
      playlist->SetName(list.name);
  }
  AppendPlaylist(playlist);
  loaded_ids->push_back(list_id);
}

// The position is the vector's size before the append: with four lists present, the fifth is
// entered at 4 and then lands there. Both steps share one hold of the lock, so PeekPlaylist on
// another thread can't meet a position that has no entry yet.
void PlaylistManager::AppendPlaylist(const PlaylistPtr& playlist) {
  base::AutoLock hold(lists_lock_);
  list_index_[playlist->list_id()] = static_cast<int>(playlists_.size());
  playlists_.push_back(playlist);
}

// Reads the item table alone. The lists must be in memory already, because ApplyItemRows attaches
// no row whose list it can't find.
void PlaylistManager::LoadPlaylistItems() {
  if (!BelongsToSelfThread()) {
    PostToSelf(FROM_HERE,
               NewRunnableMethod(this, &PlaylistManager::LoadPlaylistItems));
    return;
  }
  ApplyItemRows(ReadItemRows());
}

DAOPlaylistItem::RecordPieces PlaylistManager::ReadItemRows() {
  DAOPlaylistItem::RecordPieces rows;
  dao_item_->LoadAllRecords(&rows);
  return rows;
}

// Works in passes: gather the song ids, ask the song center about them in one call, then walk the
// rows again to drop unknown songs and append the rest in runs. The observers' steps are collected
// along the way and sent at the end, after the lists are filled.
void PlaylistManager::ApplyItemRows(DAOPlaylistItem::RecordPieces rows) {
  // The songs are looked up, and the observers told, once for the whole
  // table rather than item by item.
  size_t count = 0;
  for (const std::vector<PlaylistItem>& piece : rows)
    count += piece.size();
  std::vector<long> song_ids;
  song_ids.reserve(count);
  for (const std::vector<PlaylistItem>& piece : rows) {
    for (const PlaylistItem& row : piece)
      song_ids.push_back(row.SongId);
  }
  // Holds one flag per row, in the order of the flattened pieces. The walk below must therefore
  // use up exactly one flag for each row, including the rows it drops.
  const std::vector<bool> known = songs_->HasSongItems(song_ids);
  // The loaded entries share the pieces they were read into, freed with
  // the last of them: a list of thousands costs no allocation per entry.
  auto block = std::make_shared<DAOPlaylistItem::RecordPieces>(std::move(rows));
  std::vector<PlaylistObserverWrapper::SongItemStep> loaded;
  // Each row yields at most one item step and each list one begin and one end step, hence the
  // factor of two. With more lists than guessed the vector merely grows.
  loaded.reserve(song_ids.size() + 2 * kLoadedListsGuess);
  // Points into |block|, whose vectors are not resized after this, so the pointers stay valid
  // until the updates are written.
  std::vector<const PlaylistItem*> stamped;
  std::set<long> begun;
  // Consecutive entries of one list are appended under one hold of its
  // lock; the steps keep the table's order.
  std::vector<PlaylistItemPtr> run;
  run.reserve(song_ids.size());
  std::vector<bool> appended;
  // Appends the pending run to its list and records a step for each entry the list accepted, as
  // told by |appended|, which runs parallel to |run|. If the list isn't found, the run is
  // discarded without item steps and its rows stay in the table.
  auto append_run = [&] {
    if (run.empty())
      return;
    const long list_id = run.front()->ListId;
    PlaylistPtr playlist = FindPlaylist(list_id);
    if (playlist) {
      playlist->AppendItems(run, &appended);
      for (size_t i = 0; i < run.size(); ++i) {
        if (appended[i])
          loaded.push_back({list_id, run[i]->SongId, kOperationItem});
      }
    }
    run.clear();
  };
  size_t next = 0;
  for (std::vector<PlaylistItem>& piece : *block) {
    for (PlaylistItem& item : piece) {
      // A row without an add time gets one now. It is remembered so that the new time is written
      // back after the walk.
      if (item.AddTime == 0) {
        item.AddTime = GenerateTimeId();
        stamped.push_back(&item);
      }
      // A song the song center doesn't know can't be shown, so its row is removed from the table
      // as well. The counter moves on before the test is decided, which keeps flags and rows
      // aligned.
      if (!known[next++]) {
        dao_item_->DeleteItemRow(item);
        continue;
      }
      // The run is flushed before the next list's begin step is recorded, so a begin always
      // precedes its own items. Rows of lists 1, 1, 2, 1 give: begin 1, two items of 1, begin 2,
      // one item of 2, one item of 1, then end 1 and end 2. |begun| keeps the returning list 1
      // from beginning twice.
      if (!run.empty() && run.front()->ListId != item.ListId)
        append_run();
      if (begun.insert(item.ListId).second)
        loaded.push_back({item.ListId, -1, kOperationBegin});
      // The pointer refers to one entry but shares ownership of the whole block, so any entry
      // still held by a list keeps every piece alive.
      run.emplace_back(block, &item);
    }
  }
  // The walk flushes a run only when the list changes, so the last run is still pending here.
  append_run();
  for (const PlaylistItem* item : stamped)
    dao_item_->UpdateItem(*item);
  for (long list_id : begun)
    loaded.push_back({list_id, -1, kOperationEnd});
  wrapper_->NotifySongItemsLoaded(std::move(loaded));
}

PlaylistPtr PlaylistManager::GetPlaylist(long list_id) {
  PlaylistPtr found;
  // Capturing the local by reference is sound because RunAndWait returns only after the task has
  // run. The other waiting getters rely on the same thing.
  RunAndWait(FROM_HERE, [&] { found = FindPlaylist(list_id); });
  return found;
}

// Looks the list up itself rather than through FindPlaylist, which may run only on the manager's
// thread and takes no lock.
PlaylistPtr PlaylistManager::PeekPlaylist(long list_id) {
  base::AutoLock hold(lists_lock_);
  auto found = list_index_.find(list_id);
  return found == list_index_.end() ? nullptr : playlists_[found->second];
}

PlaylistPtr PlaylistManager::GetPlaylistByNetlistId(long song_list_id) {
  PlaylistPtr found;
  RunAndWait(FROM_HERE,
             [&] { found = InnerGetPlaylistByNetlistId(song_list_id); });
  return found;
}

PlaylistPtr PlaylistManager::GetPlaylistByListName(const std::wstring& name) {
  PlaylistPtr found;
  RunAndWait(FROM_HERE, [&] {
    // Names are not kept unique, so the first match in manager order is returned.
    for (const PlaylistPtr& playlist : playlists_) {
      if (playlist->GetName() == name) {
        found = playlist;
        return;
      }
    }
  });
  return found;
}

std::shared_ptr<Iterator<Playlist>> PlaylistManager::GetPlaylistIterator() {
  std::vector<PlaylistPtr> copy;
  {
    // Only the vector is copied under the lock. The iterator then walks a fixed set of lists: one
    // deleted meanwhile stays alive through its pointer, while changes inside a list still show,
    // as the objects are shared.
    base::AutoLock hold(lists_lock_);
    copy = playlists_;
  }
  return std::make_shared<PlaylistIterator>(std::move(copy));
}

long PlaylistManager::AddPlaylist(const std::wstring& name) {
  long list_id = -1;
  RunAndWait(FROM_HERE, [&] {
    list_id = CreatePlaylist(name, kPlaylistUser, -1);
    wrapper_->NotifyPlaylistAdded(list_id);
  });
  return list_id;
}

void PlaylistManager::DeletePlaylist(long list_id) {
  if (!BelongsToSelfThread()) {
    PostToSelf(FROM_HERE, NewRunnableMethod(
                              this, &PlaylistManager::DeletePlaylist, list_id));
    return;
  }
  PlaylistPtr playlist = FindPlaylist(list_id);
  // The type can be looked up only on the manager's thread, which is why the choice is made after
  // the repost. A collected list takes the service's path, any other kind is removed at once.
  if (playlist && playlist->list_type() == kPlaylistCollected) {
    DeleteCollectedPlaylist(list_id);
    return;
  }
  InnerDeletePlaylist(list_id);
}

void PlaylistManager::ReplacePlaylistName(long list_id,
                                          const std::wstring& name) {
  if (!BelongsToSelfThread()) {
    PostToSelf(FROM_HERE,
               NewRunnableMethod(this, &PlaylistManager::ReplacePlaylistName,
                                 list_id, name));
    return;
  }
  PlaylistPtr playlist = FindPlaylist(list_id);
  if (!playlist)
    return;
  playlist->SetName(name);
  // Collected lists have no row in the playlist table, as CreatePlaylist doesn't store them, so a
  // new name for one lives in memory only.
  if (playlist->list_type() != kPlaylistCollected)
    dao_playlist_->UpdateItem(*playlist);
  wrapper_->NotifyPlaylistUpdated(list_id);
}

void PlaylistManager::AddSong(long list_id,
                              const std::vector<std::wstring>& paths,
                              bool check_track_files) {
  // Returning before the post spares observers an empty pair of begin and end steps.
  if (paths.empty())
    return;
  if (!BelongsToSelfThread()) {
    PostToSelf(FROM_HERE,
               NewRunnableMethod(this, &PlaylistManager::AddLocalFiles, list_id,
                                 paths, check_track_files));
    return;
  }
  AddLocalFiles(list_id, paths, check_track_files);
}

// Takes |paths| by value because the unknown ones are moved out of it. Known files are resolved
// first, new ones are made into songs together, then rows, list entries and notifications follow
// in the order of the paths given.
void PlaylistManager::AddLocalFiles(long list_id,
                                    std::vector<std::wstring> paths,
                                    bool check_track_files) {
  PlaylistPtr playlist = FindPlaylist(list_id);
  if (!playlist)
    return;
  qirvo::WriteLog(kWillAddFiles, L"将添加本地文件%u个",
                  static_cast<unsigned>(paths.size()));
  wrapper_->NotifySongItemAdded(list_id, -1, kOperationBegin);
  // Known files are looked up here; the new ones become songs in one visit
  // to the song center: a visit per file woke its thread for every file of
  // a folder added.
  std::vector<std::vector<long>> songs_of(paths.size());
  std::vector<size_t> unknown;
  for (size_t i = 0; i < paths.size(); ++i) {
    std::vector<long> found;
    if (!songs_->FindSongItem(paths[i], &found)) {
      unknown.push_back(i);
      continue;
    }
    // A known file can stand for several songs, each tested alone. Those already in the list,
    // without a record, with a missing file or with an unsupported extension are left out, and the
    // path isn't offered to the song center as new.
    for (long song_id : found) {
      SongItem song;
      if (playlist->IndexOf(song_id) >= 0 ||
          !songs_->GetSongItemCopy(song_id, &song) ||
          !FileExists(song.FileName) ||
          !IsSupportedAudioExtension(FileExtension(song.FileName)))
        continue;
      songs_of[i].push_back(song_id);
    }
  }
  if (!unknown.empty()) {
    std::vector<std::wstring> new_paths;
    new_paths.reserve(unknown.size());
    for (size_t i : unknown)
      new_paths.push_back(std::move(paths[i]));
    std::vector<std::vector<long>> made =
        songs_->AddLocalFiles(new_paths, check_track_files);
    for (size_t j = 0; j < unknown.size() && j < made.size(); ++j)
      songs_of[unknown[j]] = std::move(made[j]);
  }
  // The rows reach the database thread together, each its own statement,
  // before any add is reported: a reader told of a song finds its row.
  std::vector<long> added_ids;
  {
    // The batch lives only in this block, so it is gone before the notifications below start.
    // Moving them inside would report songs whose rows are still held back.
    CommandBatch rows(dao_item_->database_manager());
    for (const std::vector<long>& song_ids : songs_of) {
      for (long song_id : song_ids) {
        // Tested again because one call can name a song twice. AddItem runs before the next test,
        // so the second occurrence is found in the list and skipped.
        if (playlist->IndexOf(song_id) >= 0)
          continue;
        SongSource found_file;
        found_file.SourceType = 1;
        std::shared_ptr<PlaylistItem> item =
            NewListRow(list_id, song_id, found_file);
        dao_item_->InsertItem(*item, &rows);
        playlist->AddItem(item);
        added_ids.push_back(song_id);
      }
    }
  }
  for (long song_id : added_ids)
    wrapper_->NotifySongItemAdded(list_id, song_id, kOperationItem);
  const unsigned added = static_cast<unsigned>(added_ids.size());
  qirvo::WriteLog(kAddedFiles, L"最后成功添加的歌曲 %u 个", added);
  wrapper_->NotifySongItemAdded(list_id, -1, kOperationEnd);
}

void PlaylistManager::AddSong(long list_id,
                              const std::vector<long>& song_ids,
                              const SongSource& source) {
  if (song_ids.empty())
    return;
  if (!BelongsToSelfThread()) {
    PostToSelf(FROM_HERE,
               NewRunnableMethod(this, &PlaylistManager::InnerAddSong, list_id,
                                 song_ids, source));
    return;
  }
  InnerAddSong(list_id, song_ids, source);
}

void PlaylistManager::InnerAddSong(long list_id,
                                   std::vector<long> song_ids,
                                   SongSource source) {
  DCHECK_CALLED_ON_VALID_THREAD(self_thread_checker());
  if (list_id == kFavouritesListId)
    AddFavouriteSongs(song_ids, source);
  else
    AddSongsToList(list_id, song_ids, source);
}

// Also serves as the local half of adding favourites. Songs already present are skipped without a
// step, so begin and end may enclose nothing; each row is handed to the DAO before its song is
// reported.
void PlaylistManager::AddSongsToList(long list_id,
                                     const std::vector<long>& song_ids,
                                     const SongSource& source) {
  DCHECK_CALLED_ON_VALID_THREAD(self_thread_checker());
  PlaylistPtr playlist = FindPlaylist(list_id);
  if (!playlist || song_ids.empty())
    return;
  wrapper_->NotifySongItemAdded(list_id, -1, kOperationBegin);
  for (long song_id : song_ids) {
    if (playlist->IndexOf(song_id) >= 0)
      continue;
    std::shared_ptr<PlaylistItem> item = NewListRow(list_id, song_id, source);
    dao_item_->InsertItem(*item);
    playlist->AddItem(item);
    wrapper_->NotifySongItemAdded(list_id, song_id, kOperationItem);
  }
  wrapper_->NotifySongItemAdded(list_id, -1, kOperationEnd);
}

// The two outputs hold different kinds of id: |local_ids| gets song ids, |music_ids| gets online
// ids. Song 5 with MusicId 0 and song 6 with MusicId 900 give {5} and {900}.
void PlaylistManager::SplitByOnlineId(const std::vector<long>& song_ids,
                                      std::vector<long>* local_ids,
                                      std::vector<long>* music_ids) {
  for (long song_id : song_ids) {
    SongItem song;
    if (!songs_->GetSongItemCopy(song_id, &song))
      continue;
    if (song.MusicId != 0)
      music_ids->push_back(song.MusicId);
    else
      local_ids->push_back(song_id);
  }
}

void PlaylistManager::AddFavouriteSongs(const std::vector<long>& song_ids,
                                        const SongSource& source) {
  std::vector<long> local_ids;
  std::vector<long> music_ids;
  SplitByOnlineId(song_ids, &local_ids, &music_ids);
  AddSongsToList(kFavouritesListId, local_ids, source);
  if (music_ids.empty())
    return;
  // Songs with an online id reach the list when the service confirms.
  wrapper_->NotifySyncBegin(login_.user_id, kFavouritesListId);
  if (net_)
    net_->AddFavouriteSong(music_ids);
}

bool PlaylistManager::IsExistsSong(long list_id, long song_id) {
  bool exists = false;
  RunAndWait(FROM_HERE, [&] {
    PlaylistPtr playlist = FindPlaylist(list_id);
    exists = playlist && playlist->IndexOf(song_id) >= 0;
  });
  return exists;
}

void PlaylistManager::DeleteSong(long list_id,
                                 const std::vector<long>& song_ids,
                                 bool delete_files) {
  if (!BelongsToSelfThread()) {
    PostToSelf(FROM_HERE, NewRunnableMethod(this, &PlaylistManager::DeleteSong,
                                            list_id, song_ids, delete_files));
    return;
  }
  // |delete_files| isn't passed on for the favourites: removing a song from there leaves its file
  // in place.
  if (list_id == kFavouritesListId)
    DeleteFavouriteSongs(song_ids);
  else
    DeleteSongsFromList(list_id, song_ids, delete_files, false);
}

void PlaylistManager::DeleteFavouriteSongs(const std::vector<long>& song_ids) {
  std::vector<long> local_ids;
  std::vector<long> music_ids;
  SplitByOnlineId(song_ids, &local_ids, &music_ids);
  DeleteSongsFromList(kFavouritesListId, local_ids, false, false);
  if (music_ids.empty())
    return;
  wrapper_->NotifySyncBegin(login_.user_id, kFavouritesListId);
  if (net_)
    net_->DeleteFavouriteSong(music_ids);
}

// RemoveItems calls back for the items it takes out, and OnPlaylistItemRemoved then deletes the
// row and reports the song, so those steps fall between begin and end. A list that isn't found
// returns before anything is reported.
void PlaylistManager::DeleteSongsFromList(long list_id,
                                          const std::vector<long>& song_ids,
                                          bool delete_files,
                                          bool report_sync_end) {
  DCHECK_CALLED_ON_VALID_THREAD(self_thread_checker());
  PlaylistPtr playlist = FindPlaylist(list_id);
  if (!playlist)
    return;
  wrapper_->NotifySongItemDeleted(list_id, -1, kOperationBegin);
  playlist->RemoveItems(song_ids,
                        [this, delete_files](const PlaylistItemPtr& item) {
                          OnPlaylistItemRemoved(delete_files, item);
                        });
  wrapper_->NotifySongItemDeleted(list_id, -1, kOperationEnd);
  if (report_sync_end)
    wrapper_->NotifySyncEnd(login_.user_id, list_id, true, song_ids, {});
}

void PlaylistManager::OnPlaylistItemRemoved(bool delete_files,
                                            const PlaylistItemPtr& item) {
  SongItem song;
  const bool known = songs_->GetSongItemCopy(item->SongId, &song);
  // Chooses the table: a favourite with an online id has its row in the online favourites table,
  // written only while a user is logged in. Any other item, including one whose song is no longer
  // known, has its row in the ordinary item table.
  if (item->ListId == kFavouritesListId && known && song.MusicId != 0) {
    if (IsLoggedIn())
      dao_fav_item_->DeleteItemRow(*item);
  } else {
    dao_item_->DeleteItemRow(*item);
    // A CUE track's file is the image under every track of its sheet; a
    // deleted song's file goes to the trash, where it can be taken back.
    if (delete_files && known && song.TrackIndex == 0)
      RecycleFileSilent(song.FileName);
  }
  wrapper_->NotifySongItemDeleted(item->ListId, item->SongId, kOperationItem);
}

void PlaylistManager::ClearPlaylist(long list_id) {
  if (!BelongsToSelfThread()) {
    PostToSelf(FROM_HERE, NewRunnableMethod(
                              this, &PlaylistManager::ClearPlaylist, list_id));
    return;
  }
  InnerClearPlaylist(list_id);
}

// Observers get a single cleared step instead of one per song. The songs' files are not touched.
void PlaylistManager::InnerClearPlaylist(long list_id) {
  DCHECK_CALLED_ON_VALID_THREAD(self_thread_checker());
  PlaylistPtr playlist = FindPlaylist(list_id);
  if (!playlist)
    return;
  std::vector<PlaylistItemPtr> removed;
  playlist->Clear(&removed);
  for (const PlaylistItemPtr& item : removed)
    dao_item_->DeleteItemRow(*item);
  wrapper_->NotifySongItemDeleted(list_id, -1, kOperationCleared);
}

void PlaylistManager::UpdateSortId(long list_id, long song_id, int sort_id) {
  if (!BelongsToSelfThread()) {
    PostToSelf(FROM_HERE,
               NewRunnableMethod(this, &PlaylistManager::UpdateSortId, list_id,
                                 song_id, sort_id));
    return;
  }
  UpdateSortIds(list_id, {PlaylistSlot{song_id, sort_id}});
}

void PlaylistManager::UpdateSortIds(long list_id,
                                    const std::vector<PlaylistSlot>& slots) {
  if (slots.empty())
    return;
  if (!BelongsToSelfThread()) {
    PostToSelf(FROM_HERE,
               NewRunnableMethod(this, &PlaylistManager::UpdateSortIds, list_id,
                                 slots));
    return;
  }
  PlaylistPtr playlist = FindPlaylist(list_id);
  if (!playlist)
    return;
  if (list_id == kFavouritesListId) {
    // The favourites' rows lie in two tables: each is written on its own.
    for (const PlaylistSlot& slot : slots) {
      // A null result means that the song isn't in the list, so there is no row to write.
      PlaylistItemPtr item =
          playlist->SetItemSortId(slot.SongId, static_cast<int>(slot.SortId));
      if (!item)
        continue;
      SongItem song;
      if (songs_->GetSongItemCopy(slot.SongId, &song) && song.MusicId != 0)
        dao_fav_item_->UpdateItem(*item);
      else
        dao_item_->UpdateItem(*item);
    }
    return;
  }
  WriteSortIds(playlist, slots);
}

// Say A to E hold sort ids 0 to 4 and E moves to the front: A to D each change by +1 and E goes
// from 4 to 0. One shift statement can move the four rows, and E is then written alone. Written
// first, E would sit at 0 inside the shifted range and be moved along to 1.
void PlaylistManager::WriteSortIds(const PlaylistPtr& playlist,
                                   const std::vector<PlaylistSlot>& slots) {
  DCHECK_CALLED_ON_VALID_THREAD(self_thread_checker());
  std::vector<SortIdChange> changes;
  changes.reserve(slots.size());
  for (const PlaylistSlot& slot : slots) {
    SortIdChange change;
    change.song_id = slot.SongId;
    change.to = slot.SortId;
    // Also reads the current sort id into |from|. Songs not in the list and songs already at their
    // target are left out, so they cost no statement.
    if (playlist->GetItemSortId(slot.SongId, &change.from) &&
        change.from != change.to)
      changes.push_back(change);
  }
  // The stored rows are the items as this thread last wrote them, so the
  // items in memory tell which rows a range of sort ids holds. A shift is
  // written only when it moves exactly the rows that change alike, and
  // before the rows written one by one, which may land in its range.
  SortIdShift shift = LargestCommonShift(changes);
  // The count must be taken before the loop below changes the ids in memory. If the shift stands
  // for four changes but five items lie in its range, the fifth would be moved wrongly, so the
  // shift is dropped and the rows are written one by one.
  if (!shift.empty() &&
      playlist->CountSortIdsIn(shift.low, shift.high) != shift.count)
    shift = SortIdShift();
  if (!shift.empty()) {
    dao_item_->ShiftSortIds(playlist->list_id(), shift.low, shift.high,
                            shift.delta);
  }
  // Every change is applied in memory, including those the shift statement has already stored;
  // only the others need a row update of their own.
  for (const SortIdChange& change : changes) {
    PlaylistItemPtr item =
        playlist->SetItemSortId(change.song_id, static_cast<int>(change.to));
    if (item && !shift.Covers(change))
      dao_item_->UpdateItem(*item);
  }
}

// Reads the map and the vector without the lock: they change only on this thread, so the lock
// matters only for readers on other threads.
PlaylistPtr PlaylistManager::FindPlaylist(long list_id) {
  DCHECK_CALLED_ON_VALID_THREAD(self_thread_checker());
  auto found = list_index_.find(list_id);
  if (found == list_index_.end())
    return nullptr;
  return playlists_[found->second];
}

PlaylistPtr PlaylistManager::InnerGetPlaylistByNetlistId(long song_list_id) {
  DCHECK_CALLED_ON_VALID_THREAD(self_thread_checker());
  // Lists made without a service counterpart carry -1 here, so -1 doesn't identify a particular
  // list.
  for (const PlaylistPtr& playlist : playlists_) {
    if (playlist->song_list_id() == song_list_id)
      return playlist;
  }
  return nullptr;
}

std::vector<PlaylistPtr> PlaylistManager::GetPlaylistsByType(
    PlaylistType type) {
  DCHECK_CALLED_ON_VALID_THREAD(self_thread_checker());
  std::vector<PlaylistPtr> lists;
  for (const PlaylistPtr& playlist : playlists_) {
    if (playlist->list_type() == type)
      lists.push_back(playlist);
  }
  return lists;
}

long PlaylistManager::CreatePlaylist(const std::wstring& name,
                                     PlaylistType type,
                                     long song_list_id) {
  DCHECK_CALLED_ON_VALID_THREAD(self_thread_checker());
  long list_id;
  switch (type) {
    case kPlaylistPlaying:
      list_id = kPlayingListId;
      break;
    case kPlaylistLocalMusic:
      list_id = kLocalMusicListId;
      break;
    case kPlaylistDownloads:
      list_id = kDownloadsListId;
      break;
    case kPlaylistFavourites:
      list_id = kFavouritesListId;
      break;
    case kPlaylistCollected:
      // Collected lists are numbered in memory from 10001 on and not through the id source. Their
      // ids aren't stored, so they don't carry over to the next start.
      list_id = ++collected_counter_;
      break;
    default:
      list_id = ids_->NewPlaylistId();
      break;
  }
  // Only the fixed ids 0 to 3 need reporting: they were not drawn from the id source, whereas a
  // user list's id has just come from it.
  if (list_id < 4)
    ids_->UpdatePlaylistId(static_cast<int>(list_id));
  auto playlist = std::make_shared<Playlist>(list_id, name, type, song_list_id);
  AppendPlaylist(playlist);
  if (type != kPlaylistCollected)
    dao_playlist_->InsertItem(*playlist);
  return list_id;
}

void PlaylistManager::InnerDeletePlaylist(long list_id) {
  DCHECK_CALLED_ON_VALID_THREAD(self_thread_checker());
  auto found = list_index_.find(list_id);
  if (found == list_index_.end())
    return;
  // Must run while the list is still in the index, since the clearing looks it up there to delete
  // the item rows.
  InnerClearPlaylist(list_id);
  const int position = found->second;
  // Keeps the list alive past its removal, because its type and the final notification are still
  // needed.
  PlaylistPtr playlist = playlists_[position];
  {
    base::AutoLock hold(lists_lock_);
    playlists_.erase(playlists_.begin() + position);
    list_index_.erase(list_id);
    // Closes the gap left in the vector. With ids 0, 1, 2, 3, 5, 6 at positions 0 to 5, deleting
    // id 5 at position 4 moves id 6 from 5 to 4. This happens under the same lock as the erase, so
    // PeekPlaylist can't read a stale position.
    for (auto& entry : list_index_) {
      if (entry.second > position)
        --entry.second;
    }
  }
  if (playlist->list_type() != kPlaylistCollected)
    dao_playlist_->DeleteItem(list_id);
  wrapper_->NotifySongItemDeleted(list_id, -1, kOperationCleared);
  wrapper_->NotifyPlaylistDeleted(playlist);
}
