/*
 * Fills the menu in one pass: built-in lists first, then the user's lists, a separator if any list
 * was added, and the new list item. The sources are used only during construction.
 */
#include "AppControl/menu/view_playlist_model.h"

#include "AppControl/menu/menu_sources.h"
#include "core/playlist/playlist.h"
#include "core/playlist/playlist_manager.h"

namespace {

// User lists come after the built-in ones.
const long kFirstUserListId = 4;

std::wstring NameOf(const MenuSources& sources, long list_id) {
  std::shared_ptr<Playlist> list =
      sources.find_playlist ? sources.find_playlist(list_id) : nullptr;
  return list ? list->GetName() : std::wstring();
}

}  // namespace

ViewPlaylistModel::ViewPlaylistModel(bool include_playing_list,
                                     std::shared_ptr<Playlist> current,
                                     const MenuSources& sources)
    : current_(std::move(current)) {
  const long current_id = current_ ? current_->list_id() : -1;
  // Counts the built-in items added, which is also the index where user lists go in.
  int fixed = 0;
  if (include_playing_list && current_id != PlaylistManager::kPlayingListId) {
    AddItem(kPlayingList, NameOf(sources, PlaylistManager::kPlayingListId),
            true);
    ++fixed;
  }
  if (current_id != PlaylistManager::kFavouritesListId) {
    AddItem(kFavourites, NameOf(sources, PlaylistManager::kFavouritesListId),
            true);
    ++fixed;
  }
  if (sources.playlists) {
    // With two fixed items, lists 5 and 6 both go in at index 2, so 6 ends up above 5. Their
    // commands are 19 and 20; the lowest possible, 4 + 14 = 18, stays clear of kNewList.
    for (const std::shared_ptr<Playlist>& list : sources.playlists()) {
      if (!list || list->list_id() < kFirstUserListId ||
          list->list_type() == kPlaylistCollected || list == current_ ||
          list->list_id() == current_id) {
        continue;
      }
      // Each right after the fixed items: the enumeration comes reversed.
      InsertItemAt(fixed, static_cast<int>(list->list_id() + kListBase),
                   list->GetName());
    }
  }
  if (GetItemCount() > 0)
    AddSeparator();
  AddItem(kNewList, L"新建歌单", true);
}

ViewPlaylistModel::~ViewPlaylistModel() = default;
