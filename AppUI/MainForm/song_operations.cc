#include "AppUI/MainForm/song_operations.h"

#include <memory>

#include "AppUI/ListPanelBase/ListAdapter/playinglist_data_adapter.h"
#include "AppUI/MainForm/main_form.h"
#include "core/playcontrol/play_manager.h"
#include "core/playlist/playlist_manager.h"

void AddSongsToPlayingList(const std::vector<long>& ids,
                           const SongSource& source,
                           bool clear,
                           bool play) {
  if (ids.empty())
    return;
  PlaylistManager* lists = PlaylistManager::GetInstance();
  if (clear)
    lists->ClearPlaylist(PlaylistManager::kPlayingListId);
  const bool already =
      ids.size() == 1 &&
      lists->IsExistsSong(PlaylistManager::kPlayingListId, ids.front());
  if (!already)
    lists->AddSong(PlaylistManager::kPlayingListId, ids, source);
  if (!play || !g_mainForm)
    return;
  std::shared_ptr<PlayinglistDataAdapter> adapter =
      g_mainForm->GetPlayinglistAdapter();
  PlayManager::GetInstance()->SetPlayQueue(adapter);
  if (already)
    PlayManager::GetInstance()->PlaySong(ids.front());
  else
    adapter->PlayWhenLoaded(ids.front());
}
