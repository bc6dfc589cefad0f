// One song row of the general, local and download lists: the row number in
// column 0, a like check box and the title in column 1, the other columns
// drawn by the view from the row's texts. While a control stands in the
// title cell after the like box (the playing mark, the hover tools), the
// row leaves the title to them.

#ifndef APPUI_LISTPANELBASE_PLAYLIST_TREE_NODE_H_
#define APPUI_LISTPANELBASE_PLAYLIST_TREE_NODE_H_

#include <functional>
#include <string>

#include "ui_framework/widgets/buttons/check_box_button.h"
#include "ui_framework/widgets/tree/ext_tree_node.h"

class PlaylistTreeNode : public velk_ui::ExtTreeNode {
 public:
  typedef std::function<void(velk_ui::Control*)> ClickHandler;

  static const int kLikeColumn = 1;
  // The title starts this far right of the like box.
  static const int kTitleGap = 15;

  PlaylistTreeNode(velk_ui::ExtTreeNode* parent,
                   int row_height,
                   int index,
                   velk_ui::ExtTreeView* view);

  bool PaintCell(velk_ui::Canvas* canvas,
                 int row_index,
                 int column,
                 const RECT& cell) override;

  // Makes the like box "ListLikeCheck" as the first control of the title
  // cell. Each row class calls it once; a second call keeps the first box.
  void CreateLikeCheck();
  virtual void SetLikeClickHandler(ClickHandler handler);
  // Full (2) or clear (0); repaints only on a change.
  virtual void SetLiked(bool liked);
  // Makes the row first.
  velk_ui::CheckBoxButton* like_check() const {
    EnsureMade();
    return like_check_;
  }
  // The text shown in |column|: as the view shows it (a song list's from
  // its model), the row's own without a view.
  std::wstring ShownText(int column) const;
  // The song a row of a song list stands for (-1: none): the row's key,
  // which the view keeps while the row is bare.
  long song_id() const { return row_key(); }
  void set_song_id(long song_id) { set_row_key(song_id); }

 private:
  // A child the row owns as its parent.
  velk_ui::CheckBoxButton* like_check_ = nullptr;
};

#endif  // APPUI_LISTPANELBASE_PLAYLIST_TREE_NODE_H_
