// The rows of the two download lists and their factories. A running
// download's row carries a progress bar with its status text over it in
// the progress column; neither takes the mouse.

#ifndef APPUI_CONTENTPANEL_DOWNLOAD_LIST_TREE_NODE_H_
#define APPUI_CONTENTPANEL_DOWNLOAD_LIST_TREE_NODE_H_

#include <memory>
#include <string>

#include "AppUI/ListPanelBase/playlist_tree_node.h"
#include "ui_framework/widgets/tree/ext_tree_node_factory.h"

namespace velk_ui {
class Label;
class TrackBarControl;
}  // namespace velk_ui

// What both download rows share: the song they stand for.
class DownloadListTreeNode : public PlaylistTreeNode {
 public:
  DownloadListTreeNode(velk_ui::ExtTreeNode* parent,
                       int index,
                       velk_ui::ExtTreeView* view);

  long song_id() const { return song_id_; }
  void set_song_id(long song_id) { song_id_ = song_id; }

 private:
  long song_id_ = -1;
};

class DownloadedListTreeNode : public DownloadListTreeNode {
 public:
  DownloadedListTreeNode(velk_ui::ExtTreeNode* parent,
                         int index,
                         velk_ui::ExtTreeView* view);
};

class DownloadingListTreeNode : public DownloadListTreeNode {
 public:
  // The column that holds the bar and the status.
  static const int kProgressColumn = 3;

  DownloadingListTreeNode(velk_ui::ExtTreeNode* parent,
                          int index,
                          velk_ui::ExtTreeView* view);

  // Clamped to 0..100; the bar's handler fires only on a change.
  void SetProgress(int percent);
  void SetStatusText(const std::wstring& text);

  velk_ui::TrackBarControl* progress() const { return progress_; }
  velk_ui::Label* status() const { return status_; }

 private:
  // Children of the row.
  velk_ui::TrackBarControl* const progress_;
  velk_ui::Label* const status_;
};

class DownloadedListTreeNodeFactory : public velk_ui::ExtTreeNodeFactory {
 public:
  std::unique_ptr<velk_ui::ExtTreeNode> CreateNode(
      velk_ui::ExtTreeNode* parent,
      int row_height,
      int index,
      velk_ui::ExtTreeView* view) override;
};

class DownloadingListTreeNodeFactory : public velk_ui::ExtTreeNodeFactory {
 public:
  std::unique_ptr<velk_ui::ExtTreeNode> CreateNode(
      velk_ui::ExtTreeNode* parent,
      int row_height,
      int index,
      velk_ui::ExtTreeView* view) override;
};

#endif  // APPUI_CONTENTPANEL_DOWNLOAD_LIST_TREE_NODE_H_
