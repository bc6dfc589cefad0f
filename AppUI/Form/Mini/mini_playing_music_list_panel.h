// The compact playing list of the mini player: rows of 30 pixels with the
// title and singer in one column and the duration in the next, the first
// column left free for the row's play box.

#ifndef APPUI_FORM_MINI_MINI_PLAYING_MUSIC_LIST_PANEL_H_
#define APPUI_FORM_MINI_MINI_PLAYING_MUSIC_LIST_PANEL_H_

#include <memory>
#include <string>
#include <vector>

#include "AppUI/ListPanelBase/music_list_panel_base.h"
#include "AppUI/ListPanelBase/playlist_tree_node.h"
#include "AppUI/ListPanelBase/song_list_colors.h"
#include "ui_framework/widgets/tree/ext_tree_node_factory.h"

struct SongItem;

// "Title - Singer", or the title alone without a singer.
std::wstring MiniSongText(const SongItem& song);

// Where a mini row's "title - singer" splits: at the last " -", npos
// without one.
size_t MiniSingerSplit(const std::wstring& text);

// A mini row: no number and no like box; the title in the text colour,
// the singer after it and the duration in the dim one (the lists draw on
// the dark surface).
class MiniPlayinglistTreeNode : public PlaylistTreeNode {
 public:
  static constexpr int kRowHeight = 30;
  static constexpr uint32_t kTitleColor = kSongListTextColor;
  static constexpr uint32_t kSingerColor = kSongListDimColor;
  static constexpr uint32_t kDurationColor = kSongListDimColor;
  // Kept free right of the title for the singer.
  static constexpr int kSingerRoom = 60;

  MiniPlayinglistTreeNode(velk_ui::ExtTreeNode* parent,
                          int index,
                          velk_ui::ExtTreeView* view);

  bool PaintCell(velk_ui::Canvas* canvas,
                 int row_index,
                 int column,
                 const RECT& cell) override;

 private:
  void PaintSongText(velk_ui::Canvas* canvas, const RECT& cell);
  // The list's text size, in pixels.
  int TextSize() const;
};

class MiniPlayinglistTreeNodeFactory : public velk_ui::ExtTreeNodeFactory {
 public:
  std::unique_ptr<velk_ui::ExtTreeNode> CreateNode(
      velk_ui::ExtTreeNode* parent,
      int row_height,
      int index,
      velk_ui::ExtTreeView* view) override;
};

class MiniPlayingMusicListPanel : public MusicListPanelBase {
 public:
  explicit MiniPlayingMusicListPanel(SongItemCenter* songs);
  ~MiniPlayingMusicListPanel() override;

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

 protected:
  // "title - singer" and the duration; no row numbers.
  std::wstring SongCellText(const SongItem& song, int row, int column) override;

 private:
  // Asked only while rows are made and removed: the tree, a child, goes
  // after it and deletes its rows itself.
  MiniPlayinglistTreeNodeFactory factory_;
};

#endif  // APPUI_FORM_MINI_MINI_PLAYING_MUSIC_LIST_PANEL_H_
