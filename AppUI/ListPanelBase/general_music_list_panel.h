// The song table of the general list panel: a four-column head (number,
// title with the like box, singer, duration), the tree of the list's songs
// in the adapter's order and its scroll bar. Flat lists only.

#ifndef APPUI_LISTPANELBASE_GENERAL_MUSIC_LIST_PANEL_H_
#define APPUI_LISTPANELBASE_GENERAL_MUSIC_LIST_PANEL_H_

#include <vector>

#include "AppUI/ListPanelBase/list_tree_nodes.h"
#include "AppUI/ListPanelBase/music_list_panel_base.h"

class GeneralMusicListPanel : public MusicListPanelBase {
 public:
  explicit GeneralMusicListPanel(SongItemCenter* songs);
  ~GeneralMusicListPanel() override;

  // The song columns of the general and local heads.
  static std::vector<ColumnSpec> SongColumns();

  // PlaylistDataObserver:
  void OnSongItemLoaded(const std::vector<Group>& groups) override;
  void OnSongItemAdd(const std::vector<long>& song_ids,
                     int position,
                     int group) override;
  void OnSongItemDelete(std::vector<int> positions, int group) override;
  void OnSongItemUpdate(long song_id,
                        int index,
                        int group,
                        SongUpdateField field) override;
  void OnSongItemUpdateEx(long song_id,
                          int index,
                          int group,
                          const SongItemUpdateEx& update) override;

 private:
  // Asked only while rows are made and removed: the tree, a child, goes
  // after it and deletes its rows itself.
  GeneralListTreeNodeFactory factory_;
};

#endif  // APPUI_LISTPANELBASE_GENERAL_MUSIC_LIST_PANEL_H_
