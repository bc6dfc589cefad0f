/*
 * Builds one download list from a column head, a tree of rows and a scroll bar, and keeps a map
 * from song id to row beside the tree. The kind picks the row factory, the head titles and the
 * minimum widths. AddRow and RemoveRow change map and tree together; a row removed directly
 * through the tree would leave a dangling pointer in the map.
 */
#include "AppUI/ContentPanel/download_tree_list.h"

#include <memory>

#include "AppUI/ListPanelBase/list_tree_nodes.h"
#include "AppUI/ListPanelBase/song_list_colors.h"
#include "ui_framework/widgets/list/column_head.h"
#include "ui_framework/widgets/scroll/scroll_bar_control.h"

namespace {

const UINT kTextFormat = DT_VCENTER | DT_NOPREFIX | DT_END_ELLIPSIS;
const UINT kPlainFormat = DT_VCENTER;
const int kIndent = 15;

// Fields come in pairs where the two lists differ: the fourth column is 时长 with a minimum of 60
// for finished songs, and 进度 with 100 for running ones.
struct ColumnSpec {
  int width;
  const wchar_t* downloaded_title;
  const wchar_t* downloading_title;
  int downloaded_min;
  int downloading_min;
  int indent;
  UINT format;
};

// The order must match DownloadTreeList::Column, whose values are the column numbers used for cell
// texts.
const ColumnSpec kColumns[] = {
    {70, L" ", L" ", 40, 40, 0, DT_CENTER | DT_VCENTER},
    {-1, L"歌曲名称", L"歌曲名称", 150, 150, kIndent, kTextFormat},
    {120, L"歌手名", L"歌手名", 120, 120, kIndent, kTextFormat},
    {100, L"时长", L"进度", 60, 100, kIndent, kPlainFormat},
    {110, L"大小", L"大小", 80, 110, kIndent, kPlainFormat},
};

std::unique_ptr<velk_ui::ExtTreeNodeFactory> MakeFactory(
    DownloadTreeList::Kind kind) {
  if (kind == DownloadTreeList::kDownloaded)
    return std::make_unique<DownloadedListTreeNodeFactory>();
  return std::make_unique<DownloadingListTreeNodeFactory>();
}

}  // namespace

DownloadTreeList::DownloadTreeList(Kind kind)
    : kind_(kind),
      factory_(MakeFactory(kind)),
      tree_(AddChild(std::make_unique<CustomMusicTreeList>(factory_.get()))) {
  head_ = AddChild(std::make_unique<velk_ui::ColumnHead>());
  bar_ = AddChild(std::make_unique<velk_ui::ScrollBarControl>());
  set_element_name(kind == kDownloaded ? "DownloadedTreeViewWrapper"
                                       : "DownloadingTreeViewWrapper");
  tree_->set_element_name("DownloadTreeView");
  head_->set_element_name("ListHead");
  bar_->set_element_name("ListScrollBar");
  // Heads read like the other song lists', not greyed out.
  head_->set_title_color(kSongListTextColor);
  for (const ColumnSpec& column : kColumns) {
    const bool done = kind == kDownloaded;
    head_->InsertColumn(
        -1, column.width,
        done ? column.downloaded_title : column.downloading_title,
        done ? column.downloaded_min : column.downloading_min, column.indent,
        column.format);
  }
  tree_->set_multi_select(true);
  tree_->set_drag_drop_enabled(false);
  tree_->set_show_drop_line(false);
  tree_->SetDefaultRowHeight(kSongRowHeight);
  tree_->SetColumnHead(head_);
  tree_->SetScrollBar(bar_);
}

DownloadTreeList::~DownloadTreeList() {
  // Members are destroyed before the Container base that owns the tree, so without this the rows
  // would outlive factory_.
  rows_.clear();
  tree_->RemoveAllNodes();
}

DownloadListTreeNode* DownloadTreeList::AddRow(long song_id, bool* made) {
  *made = false;
  // A song listed again (the task list loaded twice, an add for a listed
  // task) keeps its one row.
  if (DownloadListTreeNode* row = FindRow(song_id))
    return row;
  // The unchecked cast relies on both factories making nodes derived from DownloadListTreeNode.
  auto* row = static_cast<DownloadListTreeNode*>(tree_->AppendNode(nullptr));
  if (!row)
    return nullptr;
  row->set_song_id(song_id);
  rows_[song_id] = row;
  *made = true;
  return row;
}

DownloadListTreeNode* DownloadTreeList::FindRow(long song_id) const {
  auto found = rows_.find(song_id);
  return found == rows_.end() ? nullptr : found->second;
}

void DownloadTreeList::RemoveRow(long song_id) {
  auto found = rows_.find(song_id);
  if (found == rows_.end())
    return;
  DownloadListTreeNode* row = found->second;
  // The pointer is copied out first because erasing invalidates the iterator; the map then never
  // refers to a deleted row.
  rows_.erase(found);
  tree_->RemoveNode(row);
}

void DownloadTreeList::SetCellText(velk_ui::ExtTreeNode* row,
                                   int column,
                                   const std::wstring& text) {
  if (!row)
    return;
  tree_->SetNodeText(column, row, text);
}

int DownloadTreeList::row_count() const {
  return tree_->GetChildCount(nullptr);
}
