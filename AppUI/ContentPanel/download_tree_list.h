// One of the two download lists: a song table (number, title with the like
// box, singer, and duration or progress, and size) over its own row
// factory, with its head and scroll bar, and the row of each song. A song
// has at most one row in a list; rows stay in the order they came.

#ifndef APPUI_CONTENTPANEL_DOWNLOAD_TREE_LIST_H_
#define APPUI_CONTENTPANEL_DOWNLOAD_TREE_LIST_H_

#include <map>
#include <memory>
#include <string>

#include "AppUI/ContentPanel/download_list_tree_node.h"
#include "AppUI/ListPanelBase/custom_music_tree_list.h"
#include "ui_framework/core/controls/container.h"

namespace velk_ui {
class ColumnHead;
class ScrollBarControl;
}  // namespace velk_ui

class DownloadTreeList : public velk_ui::Container {
 public:
  enum Kind { kDownloaded, kDownloading };
  enum Column {
    kNumberColumn = 0,
    kTitleColumn = 1,
    kSingerColumn = 2,
    kDurationColumn = 3,  // the progress column of running downloads
    kSizeColumn = 4,
  };

  explicit DownloadTreeList(Kind kind);
  ~DownloadTreeList() override;
  DownloadTreeList(const DownloadTreeList&) = delete;
  DownloadTreeList& operator=(const DownloadTreeList&) = delete;

  // The song's row, made at the end of the list when it has none.
  DownloadListTreeNode* AddRow(long song_id, bool* made);
  DownloadListTreeNode* FindRow(long song_id) const;
  void RemoveRow(long song_id);
  // A null row does nothing; the list repaints unless its updates are
  // held.
  void SetCellText(velk_ui::ExtTreeNode* row,
                   int column,
                   const std::wstring& text);
  int row_count() const;

  Kind kind() const { return kind_; }
  CustomMusicTreeList* tree() const { return tree_; }
  velk_ui::ColumnHead* head() const { return head_; }
  velk_ui::ScrollBarControl* scroll_bar() const { return bar_; }

 private:
  const Kind kind_;
  std::unique_ptr<velk_ui::ExtTreeNodeFactory> factory_;
  // A child of the list; its rows are deleted in the destructor, while the
  // factory they came from is still here.
  CustomMusicTreeList* tree_ = nullptr;
  // Children of the list; the view draws into them until it goes.
  velk_ui::ColumnHead* head_ = nullptr;
  velk_ui::ScrollBarControl* bar_ = nullptr;
  std::map<long, DownloadListTreeNode*> rows_;
};

#endif  // APPUI_CONTENTPANEL_DOWNLOAD_TREE_LIST_H_
