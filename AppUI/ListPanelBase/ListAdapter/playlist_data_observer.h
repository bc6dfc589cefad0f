// What a list panel hears from its data adapter, always on the UI thread.
//
// Positions: |group| is -1 in a flat list, else a group's index in a
// grouped one. An add's |position| is -1 when the ids follow the last row,
// else the row of the first id (the rest follow it). A delete's positions
// are the rows the songs had before the delete, largest first.

#ifndef APPUI_LISTPANELBASE_LISTADAPTER_PLAYLIST_DATA_OBSERVER_H_
#define APPUI_LISTPANELBASE_LISTADAPTER_PLAYLIST_DATA_OBSERVER_H_

#include <utility>
#include <vector>

#include "core/songcenter/song_item.h"

class PlaylistDataObserver {
 public:
  // One group of a grouped list: its index and its songs in order.
  typedef std::pair<int, std::vector<long>> Group;

  // The kinds of SongItemUpdateEx.
  enum UpdateKind {
    // The song entered (|value| true) or left the favourites list.
    kFavouriteChanged = 1,
  };
  struct SongItemUpdateEx {
    int kind = kFavouriteChanged;
    bool value = false;
  };

  // The whole grouped list, group after group.
  virtual void OnSongItemLoaded(const std::vector<Group>& groups) = 0;
  virtual void OnSongItemAdd(const std::vector<long>& song_ids,
                             int position,
                             int group) = 0;
  virtual void OnSongItemDelete(std::vector<int> positions, int group) = 0;
  virtual void OnSongItemUpdate(long song_id,
                                int index,
                                int group,
                                SongUpdateField field) = 0;
  // Every row goes.
  virtual void OnSongItemClear() = 0;
  // A group row named |name| appears at |row| (the grouped list passes the
  // group's index there too). The name comes with the notice: by the time
  // it arrives, later groups of the same batch may hold that index.
  virtual void OnGroupAdd(int group, int row, const std::wstring& name) {}
  virtual void OnGroupDelete(int group) {}
  virtual void OnSongItemUpdateEx(long song_id,
                                  int index,
                                  int group,
                                  const SongItemUpdateEx& update) {}

 protected:
  // Panels are never deleted through this face.
  ~PlaylistDataObserver() {}
};

#endif  // APPUI_LISTPANELBASE_LISTADAPTER_PLAYLIST_DATA_OBSERVER_H_
