/*
 * Shows the local list flat: the first attach with a readable list fills the rows, and later
 * attaches send the kept rows again. SetActive clears the panel and posts LoadAllOnThread; a load
 * reported by the manager reaches DoLoad and makes the read unnecessary. AddSongFiles queues the
 * wanted position and hands the files to the manager.
 */
#include "AppUI/ListPanelBase/ListAdapter/local_playlist_data_adapter.h"

#include "core/playlist/playlist_manager.h"

LocalPlaylistDataAdapter::LocalPlaylistDataAdapter(
    const ListAdapterServices& services)
    : FlatListDataAdapter(PlaylistManager::kLocalMusicListId,
                          services,
                          Options()) {}

LocalPlaylistDataAdapter::~LocalPlaylistDataAdapter() {
  StopWorker();
}

void LocalPlaylistDataAdapter::AddSongFiles(
    const std::vector<std::wstring>& paths,
    int position) {
  if (paths.empty())
    return;
  // The manager posts the add to its own thread and returns: nothing is
  // waited for under the lock.
  base::AutoLock hold(add_files_lock_);
  // Queued before the add, so the position is already there when the manager's thread reports the
  // new songs.
  rows().QueueRequest(position);
  services().lists->AddSong(PlaylistManager::kLocalMusicListId, paths, false);
}

void LocalPlaylistDataAdapter::SetActive(velk_ui::ExtTreeView* view) {
  if (view == this->view())
    return;
  NotifySongItemClear(PlaylistManager::kLocalMusicListId);
  PlaylistDataAdapter::SetActive(view);
  if (view) {
    PostToWorker(
        FROM_HERE,
        NewRunnableMethod(this, &LocalPlaylistDataAdapter::LoadAllOnThread));
  }
}

void LocalPlaylistDataAdapter::DoLoad(long list_id,
                                      long song_id,
                                      OperationStep step) {
  if (list_id != PlaylistManager::kLocalMusicListId)
    return;
  // The manager's report is the list: it is not read again.
  loaded_ = true;
  FlatListDataAdapter::DoLoad(list_id, song_id, step);
}

void LocalPlaylistDataAdapter::LoadAllOnThread() {
  if (!loaded_) {
    // A failed read leaves loaded_ false, and the next attach tries again.
    if (!ReadPlaylist(PlaylistManager::kLocalMusicListId))
      return;
    loaded_ = true;
  }
  NotifyAllRows(PlaylistManager::kLocalMusicListId);
}
