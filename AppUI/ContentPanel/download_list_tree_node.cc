/*
 * Builds the rows that the two download lists show, one class and one factory for each list. A row
 * is created without its song: song_id() stays -1 until set_song_id() is called. The running row
 * adds its bar and label to the progress column once, in its constructor; later updates only
 * change their position and text.
 */
#include "AppUI/ContentPanel/download_list_tree_node.h"

#include <memory>

#include "AppUI/ListPanelBase/list_tree_nodes.h"
#include "ui_framework/widgets/label/label.h"
#include "ui_framework/widgets/track_bar/track_bar_control.h"

// Fixes the height at kSongRowHeight for both kinds of row, so callers have no say in it.
DownloadListTreeNode::DownloadListTreeNode(velk_ui::ExtTreeNode* parent,
                                           int index,
                                           velk_ui::ExtTreeView* view)
    : PlaylistTreeNode(parent, kSongRowHeight, index, view) {}

DownloadedListTreeNode::DownloadedListTreeNode(velk_ui::ExtTreeNode* parent,
                                               int index,
                                               velk_ui::ExtTreeView* view)
    : DownloadListTreeNode(parent, index, view) {
  // The skin describes the row and its tools under this name.
  set_element_name("DownloadedListNode");
  CreateLikeCheck();
}

// Both controls are created in the initializer list because their pointers are const; the row owns
// them as children.
DownloadingListTreeNode::DownloadingListTreeNode(velk_ui::ExtTreeNode* parent,
                                                 int index,
                                                 velk_ui::ExtTreeView* view)
    : DownloadListTreeNode(parent, index, view),
      progress_(AddChild(std::make_unique<velk_ui::TrackBarControl>())),
      status_(AddChild(std::make_unique<velk_ui::Label>(nullptr))) {
  set_element_name("DownloadingListNode");
  progress_->set_element_name("DownloadProgress");
  progress_->SetThumbVisible(false);
  progress_->set_interactive(false);
  // SetProgress() relies on this range: a percent of 130 would leave the bar at 100.
  progress_->SetRange(0, 100);
  progress_->SetMouseTransparent(true);
  // The cell keeps only a plain pointer beside the row's ownership.
  cells(kProgressColumn).push_back(progress_);
  progress_->set_position_from_skin(true);
  LayoutCells();

  status_->set_element_name("DownloadStatusLabel");
  status_->SetMouseTransparent(true);
  status_->set_horizontal_alignment(1);
  cells(kProgressColumn).push_back(status_);
  status_->set_position_from_skin(true);
  LayoutCells();
  CreateLikeCheck();
}

void DownloadingListTreeNode::SetProgress(int percent) {
  // The bar clamps and tells its handler only of a change.
  progress_->SetPos(percent);
}

void DownloadingListTreeNode::SetStatusText(const std::wstring& text) {
  status_->SetText(text);
}

// The unnamed int is the requested row height, ignored here.
std::unique_ptr<velk_ui::ExtTreeNode> DownloadedListTreeNodeFactory::CreateNode(
    velk_ui::ExtTreeNode* parent,
    int,
    int index,
    velk_ui::ExtTreeView* view) {
  return std::make_unique<DownloadedListTreeNode>(parent, index, view);
}

std::unique_ptr<velk_ui::ExtTreeNode>
DownloadingListTreeNodeFactory::CreateNode(velk_ui::ExtTreeNode* parent,
                                           int,
                                           int index,
                                           velk_ui::ExtTreeView* view) {
  return std::make_unique<DownloadingListTreeNode>(parent, index, view);
}
