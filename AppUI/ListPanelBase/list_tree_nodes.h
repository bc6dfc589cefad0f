// The rows of the general lists and of local music, and the factories the
// panels hand their tree views. A local row can be a group header (the
// name and song count of a singer, album or folder), which shows no number
// and no like box.

#ifndef APPUI_LISTPANELBASE_LIST_TREE_NODES_H_
#define APPUI_LISTPANELBASE_LIST_TREE_NODES_H_

#include "AppUI/ListPanelBase/playlist_tree_node.h"
#include "ui_framework/widgets/tree/ext_tree_node_factory.h"

// Heights of the song lists' rows (the skin's row measure).
const int kSongRowHeight = 34;
const int kGroupRowHeight = 36;

class GenerallistTreeNode : public PlaylistTreeNode {
 public:
  GenerallistTreeNode(velk_ui::ExtTreeNode* parent,
                      int index,
                      velk_ui::ExtTreeView* view);

 protected:
  // The like box comes when the row is first needed.
  void MakeContent() override;
};

class LocallistTreeNode : public PlaylistTreeNode {
 public:
  // A group header's name and count stand this far into their cells.
  static const int kGroupTextInset = 10;

  LocallistTreeNode(velk_ui::ExtTreeNode* parent,
                    int index,
                    velk_ui::ExtTreeView* view);

  bool PaintCell(velk_ui::Canvas* canvas,
                 int row_index,
                 int column,
                 const RECT& cell) override;

  void MakeGroupHeader();
  bool is_group() const { return group_ != 0; }

 protected:
  // A song row's like box comes when the row is first needed.
  void MakeContent() override;

 private:
  int group_ = 0;
};

class GeneralListTreeNodeFactory : public velk_ui::ExtTreeNodeFactory {
 public:
  std::unique_ptr<velk_ui::ExtTreeNode> CreateNode(
      velk_ui::ExtTreeNode* parent,
      int row_height,
      int index,
      velk_ui::ExtTreeView* view) override;
};

class LocallistTreeNodeFactory : public velk_ui::ExtTreeNodeFactory {
 public:
  std::unique_ptr<velk_ui::ExtTreeNode> CreateNode(
      velk_ui::ExtTreeNode* parent,
      int row_height,
      int index,
      velk_ui::ExtTreeView* view) override;
};

#endif  // APPUI_LISTPANELBASE_LIST_TREE_NODES_H_
