/*
 * Searches the local list for songs whose title or singer contains a text and keeps the matches as
 * a flat list. Search posts SearchOnThread, which empties the result, reads the playlist in sort
 * order and announces the matches together. Between searches the result can shrink through
 * DoItemsDeleted but does not grow.
 */
#include "AppUI/ListPanelBase/ListAdapter/local_quick_search_data_adapter.h"

#include "base/string_util.h"
#include "core/playlist/playlist_manager.h"
#include "core/songcenter/song_item_center.h"

LocalQuickSearchDataAdapter::LocalQuickSearchDataAdapter(
    const ListAdapterServices& services)
    : PlaylistDataAdapter(PlaylistManager::kLocalMusicListId, services) {}

LocalQuickSearchDataAdapter::~LocalQuickSearchDataAdapter() {
  StopWorker();
}

void LocalQuickSearchDataAdapter::Search(const std::wstring& text) {
  // An empty text leaves the previous result showing.
  if (text.empty())
    return;
  PostToWorker(FROM_HERE,
               NewRunnableMethod(
                   this, &LocalQuickSearchDataAdapter::SearchOnThread, text));
}

void LocalQuickSearchDataAdapter::SetActive(velk_ui::ExtTreeView* view) {
  if (view == this->view())
    return;
  // No load is posted here: a new view stays empty until the next search.
  NotifySongItemClear(PlaylistManager::kLocalMusicListId);
  PlaylistDataAdapter::SetActive(view);
}

long LocalQuickSearchDataAdapter::GetItemAt(int group, int index) {
  const long song_id = group == -1 ? matches_.At(index) : -1;
  // A missing row is answered with 0 here, not with the list's own -1.
  return song_id == -1 ? 0 : song_id;
}

bool LocalQuickSearchDataAdapter::FindItemPosition(long song_id,
                                                   int* group,
                                                   int* index) {
  *group = -1;
  *index = matches_.RowOf(song_id);
  return *index >= 0;
}

void LocalQuickSearchDataAdapter::GetAllItemIds(std::vector<long>* song_ids) {
  *song_ids = matches_.Copy();
}

void LocalQuickSearchDataAdapter::SearchOnThread(std::wstring text) {
  matches_.Clear();
  NotifySongItemClear(PlaylistManager::kLocalMusicListId);
  // Both sides are lowered for A to Z only, so accented letters must match exactly.
  const std::wstring wanted = StringToLowerASCII(text);
  PlaylistPtr playlist =
      services().lists->GetPlaylist(PlaylistManager::kLocalMusicListId);
  if (!playlist)
    return;
  const std::vector<long> song_ids = SongIdsInSortOrder(playlist->CopySlots());
  const std::vector<SongItem> songs =
      services().songs->GetSongItemCopies(song_ids);
  for (const SongItem& song : songs) {
    // A song the center does not know is no match.
    if (song.SongId == -1)
      continue;
    // Title and singer are tested apart, so a text cannot match across the end of one and the
    // start of the other.
    if (StringToLowerASCII(song.Title).find(wanted) != std::wstring::npos ||
        StringToLowerASCII(song.Singer).find(wanted) != std::wstring::npos)
      matches_.PushBack(song.SongId);
  }
  // Sent even when nothing matched, with an empty list of ids.
  NotifySongItemAdd(PlaylistManager::kLocalMusicListId, matches_.Copy(), -1,
                    -1);
}

void LocalQuickSearchDataAdapter::DoItemsDeleted(long list_id,
                                                 long song_id,
                                                 OperationStep step) {
  if (list_id == PlaylistManager::kFavouritesListId) {
    // Taking a song out of the favourites leaves it in the result; just its mark is switched off,
    // and songs outside the result are ignored.
    const int row = matches_.RowOf(song_id);
    if (step == kOperationItem && row >= 0) {
      SongItemUpdateEx update;
      update.kind = PlaylistDataObserver::kFavouriteChanged;
      update.value = false;
      NotifySongItemUpdateEx(PlaylistManager::kLocalMusicListId, song_id, row,
                             -1, update);
    }
    return;
  }
  if (list_id != PlaylistManager::kLocalMusicListId)
    return;
  switch (step) {
    case kOperationBegin:
      return;
    case kOperationItem:
      matches_.DeleteOne(song_id);
      return;
    case kOperationEnd: {
      OrderedIdList::Removed removed;
      // The rows removed during the batch go out in one notice, and none is sent when EndDelete
      // returns false.
      if (matches_.EndDelete(&removed))
        NotifySongItemDelete(PlaylistManager::kLocalMusicListId, removed.rows,
                             -1);
      return;
    }
    case kOperationCleared:
      matches_.Clear();
      NotifySongItemClear(PlaylistManager::kLocalMusicListId);
      return;
  }
}
