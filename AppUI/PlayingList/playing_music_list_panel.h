// The song table of the playing list: a row per song of list 0 with its
// number, title, singer ("未知歌手" when it has none, until an update of
// the singer sets it as stored) and duration, rows of songs that cannot
// play drawn red. Its rows paint their own number and
// have no like box of their own; the panel that holds it likes songs
// through its hover box. Flat lists only.

#ifndef APPUI_PLAYINGLIST_PLAYING_MUSIC_LIST_PANEL_H_
#define APPUI_PLAYINGLIST_PLAYING_MUSIC_LIST_PANEL_H_

#include <unordered_set>
#include <vector>

#include "AppUI/ListPanelBase/music_list_panel_base.h"
#include "AppUI/ListPanelBase/playlist_tree_node.h"
#include "ui_framework/widgets/tree/ext_tree_node_factory.h"

class PlayinglistTreeNode : public PlaylistTreeNode {
 public:
  static const int kRowHeight = 38;

  PlayinglistTreeNode(velk_ui::ExtTreeNode* parent,
                      int index,
                      velk_ui::ExtTreeView* view);

  // A cell that holds controls paints nothing; column 0 the row number.
  bool PaintCell(velk_ui::Canvas* canvas,
                 int row_index,
                 int column,
                 const RECT& cell) override;

  bool unplayable() const { return unplayable_; }
  // True when the mark changed.
  bool SetUnplayable(bool unplayable);

 private:
  bool unplayable_ = false;
};

class PlayinglistTreeNodeFactory : public velk_ui::ExtTreeNodeFactory {
 public:
  std::unique_ptr<velk_ui::ExtTreeNode> CreateNode(
      velk_ui::ExtTreeNode* parent,
      int row_height,
      int index,
      velk_ui::ExtTreeView* view) override;
};

// Draws the rows of songs that cannot play in kUnplayableColor.
class PlayingMusicTreeList : public CustomMusicTreeList {
 public:
  static const uint32_t kUnplayableColor = 0xFFFF6666;

  explicit PlayingMusicTreeList(velk_ui::ExtTreeNodeFactory* factory);

  void PaintRowContent(velk_ui::Canvas* canvas,
                       velk_ui::ExtTreeNode* node,
                       int index,
                       const velk_ui::RectF& row) override;
};

class PlayingMusicListPanel : public MusicListPanelBase {
 public:
  static const wchar_t kUnknownSinger[];

  explicit PlayingMusicListPanel(SongItemCenter* songs);
  ~PlayingMusicListPanel() override;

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
  void OnSongItemClear() override;

 protected:
  // The unplayable mark.
  void FillSongRow(velk_ui::ExtTreeNode* node, const SongItem& song) override;
  // The singer column reads kUnknownSinger for a song without one.
  std::wstring SongCellText(const SongItem& song, int row, int column) override;

 private:
  // Asked only while rows are made and removed: the tree, a child, goes
  // after it and deletes its rows itself.
  PlayinglistTreeNodeFactory factory_;
  // Songs whose singer an update set since their row was added: the row
  // shows it as stored, even empty, whether it was made then or is made
  // later (a row out of view stays bare through the update).
  std::unordered_set<long> singers_as_stored_;
};

#endif  // APPUI_PLAYINGLIST_PLAYING_MUSIC_LIST_PANEL_H_
