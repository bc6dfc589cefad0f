#include "AppUI/ListPanelBase/music_list_panel_base.h"

#include <algorithm>
#include <string>
#include <utility>

#include "AppUI/ListPanelBase/playlist_tree_node.h"
#include "AppUI/ListPanelBase/song_list_columns.h"
#include "base/message_loop.h"
#include "common/format_util.h"
#include "common/main_message_loop.h"
#include "common/thread_in_self.h"
#include "core/songcenter/song_item_center.h"
#include "ui_framework/widgets/tree/ext_tree_node.h"

namespace {

std::wstring DurationText(const SongItem& song) {
  return MillisecondsToTimeText(song.EndTime - song.StartTime);
}

// What each column of a song row shows.
struct ColumnText {
  int column;
  std::wstring (*text)(const SongItem& song, int row);
};
const ColumnText kColumnTexts[] = {
    {kNumberColumn,
     [](const SongItem&, int row) { return std::to_wstring(row + 1); }},
    {kTitleColumn, [](const SongItem& song, int) { return song.Title; }},
    {kSingerColumn, [](const SongItem& song, int) { return song.Singer; }},
    {kDurationColumn,
     [](const SongItem& song, int) { return DurationText(song); }},
    {kSizeColumn,
     [](const SongItem& song, int) { return FormatFileSize(song.FileSize); }},
};

}  // namespace

MusicListPanelBase::MusicListPanelBase(SongItemCenter* songs)
    : songs_(songs),
      model_(songs, [this](const SongItem& song, int row, int column) {
        return SongCellText(song, row, column);
      }) {
  // Painted in this order: the head, what the subclass adds, the bar.
  column_head_ = AddChild(std::make_unique<velk_ui::ColumnHead>());
  scroll_bar_ = AddChild(std::make_unique<velk_ui::ScrollBarControl>());
}

MusicListPanelBase::~MusicListPanelBase() {
  // The tree, a child, goes after the model and the subclass: it keeps no
  // row maker or model that would reach them.
  SetDataAdapter(nullptr);
}

void MusicListPanelBase::PutUnderScrollBar(velk_ui::Control* control) {
  for (ChildList list : {kZOrder, kTabOrder}) {
    const std::vector<velk_ui::Control*>& children =
        list == kZOrder ? this->children() : tab_order();
    const auto bar = std::find(children.begin(), children.end(), scroll_bar_);
    SetChildIndex(control, list, static_cast<int>(bar - children.begin()));
  }
}

void MusicListPanelBase::JoinTree(CustomMusicTreeList* tree) {
  tree_ = tree;
  tree_->SetColumnHead(column_head_);
  tree_->SetScrollBar(scroll_bar_);
}

void MusicListPanelBase::SetTreeListViewChangedObserver(
    TreeListViewChangedObserver* observer) {
  observer_ = observer;
}

void MusicListPanelBase::SetDataAdapter(
    std::shared_ptr<PlaylistDataAdapter> adapter) {
  if (adapter == adapter_)
    return;
  CustomMusicTreeList* tree = GetTreeView();
  if (adapter_) {
    observed_adapter_.RemoveAll();
    // A panel shown since (the mini player's list, the pop-up's) keeps the
    // adapter: going, this one would clear that panel's rows and stop its
    // updates.
    if (adapter_->view() == tree)
      adapter_->SetActive(nullptr);
  }
  adapter_ = std::move(adapter);
  // The panel fills the rows its adapter's batches made bare; a panel
  // going away lets the adapter go first and leaves none to call it.
  if (tree && adapter_) {
    tree->SetRowMaker([this](velk_ui::ExtTreeView*,
                             const std::vector<velk_ui::ExtTreeNode*>& rows) {
      MakeSongRows(rows);
    });
    model_.set_view(tree);
    tree->SetSongModel(&model_);
  } else if (tree) {
    tree->SetRowMaker(nullptr);
    // The tree outlives the model as the panel goes.
    tree->SetSongModel(nullptr);
    model_.set_view(nullptr);
  }
  if (adapter_) {
    observed_adapter_.Add(adapter_.get());
    adapter_->SetActive(tree);
  }
}

void MusicListPanelBase::OnSongItemClear() {
  CustomMusicTreeList* tree = GetTreeView();
  if (!tree)
    return;
  tree->RemoveAllNodes();
  model_.AllRowsChanged();
  Refresh();
}

void MusicListPanelBase::InsertColumns(const std::vector<ColumnSpec>& columns) {
  for (const ColumnSpec& column : columns) {
    column_head_->InsertColumn(-1, column.width, column.title, column.min_width,
                               column.text_offset, column.text_format);
  }
}

int MusicListPanelBase::InsertSongRows(velk_ui::ExtTreeNode* parent,
                                       const std::vector<long>& ids,
                                       int position) {
  CustomMusicTreeList* tree = GetTreeView();
  int made = 0;
  // Every id gets its row, a song whose record is gone included (it stays
  // without texts): the adapter's positions, which later notices and the
  // row-to-song converters use, count it, so a skipped row would hand each
  // row after it the next row's song. The rows stay bare (no texts, no like
  // box) until the view needs them, so a library's list costs its rows in
  // view. One update lock: the rows are measured once, not per row.
  tree->BeginUpdate();
  const int roots_before = tree->GetChildCount(nullptr);
  if (!parent) {
    // A flat list's rows have no node until the view needs them; the view
    // keeps each row's song id meanwhile.
    tree->InsertBareRows(position, ids);
    made = static_cast<int>(ids.size());
  }
  for (size_t i = 0; parent && i < ids.size(); ++i) {
    velk_ui::ExtTreeNode* node = position < 0
                                     ? tree->AppendNode(parent)
                                     : tree->InsertNode(parent, position++);
    if (!node)
      continue;
    ++made;
    // The key names the row's song to the model.
    node->set_row_key(ids[i]);
    if (!dynamic_cast<PlaylistTreeNode*>(node))
      MakeSongRowNow(node, ids[i]);
  }
  tree->EndUpdate();
  if (!parent && made > 0) {
    const bool append = position < 0 || position > roots_before;
    model_.RowsAdded(append ? roots_before : position, made);
  }
  if (observer_)
    observer_->OnTreeListLoaded(tree);
  return made;
}

void MusicListPanelBase::MakeSongRows(
    const std::vector<velk_ui::ExtTreeNode*>& nodes) {
  std::vector<velk_ui::ExtTreeNode*> rows;
  std::vector<long> ids;
  for (velk_ui::ExtTreeNode* node : nodes) {
    auto* row = dynamic_cast<PlaylistTreeNode*>(node);
    if (row && row->song_id() > 0) {
      rows.push_back(node);
      ids.push_back(row->song_id());
    }
  }
  if (ids.empty())
    return;
  CustomMusicTreeList* tree = GetTreeView();
  const std::vector<SongItem> batch = songs_->GetSongItemCopies(ids);
  for (size_t i = 0; i < rows.size(); ++i) {
    if (batch[i].SongId == -1)
      continue;
    FillSongRow(rows[i], batch[i]);
    if (observer_)
      observer_->OnTreeNodeCreated(tree, rows[i], ids[i]);
  }
  if (observer_)
    observer_->OnTreeRowsMade(tree);
}

void MusicListPanelBase::MakeSongRowNow(velk_ui::ExtTreeNode* node,
                                        long song_id) {
  SongItem song;
  if (!songs_->GetSongItemCopy(song_id, &song))
    return;
  FillSongRow(node, song);
  if (observer_)
    observer_->OnTreeNodeCreated(GetTreeView(), node, song_id);
}

std::wstring MusicListPanelBase::SongCellText(const SongItem& song,
                                              int row,
                                              int column) {
  if (column == kSizeColumn && column_head_->columns().size() <= kSizeColumn)
    return std::wstring();
  for (const ColumnText& cell : kColumnTexts) {
    if (cell.column == column)
      return cell.text(song, row);
  }
  return std::wstring();
}

void MusicListPanelBase::UpdateSongRow(velk_ui::ExtTreeNode* parent,
                                       int index,
                                       long song_id,
                                       SongUpdateField field) {
  CustomMusicTreeList* tree = GetTreeView();
  if (!tree || index < 0 || index >= tree->GetChildCount(parent))
    return;
  if (!parent)
    model_.RowsChanged(index, 1);
  velk_ui::ExtTreeNode* node = tree->GetMadeChildNode(parent, index);
  SongItem song;
  // A made row whose song is gone keeps what it shows.
  if (node && !songs_->GetSongItemCopy(song_id, &song))
    return;
  if (observer_)
    observer_->OnRowUpdated(tree, node, song_id, field);
  if (node)
    RefreshSoon();
}

void MusicListPanelBase::RefreshSoon() {
  MessageLoop* loop = qirvo::GetMainMessageLoop();
  if (!loop || MessageLoop::current() != loop) {
    Refresh();
    return;
  }
  if (refresh_posted_)
    return;
  refresh_posted_ = true;
  std::weak_ptr<bool> alive = alive_;
  loop->PostTask(FROM_HERE, baseutils::NewFunctionTask([this, alive] {
                   // The panel goes on this thread: alive now, alive for
                   // the call.
                   if (!alive.lock())
                     return;
                   refresh_posted_ = false;
                   Refresh();
                 }));
}

void MusicListPanelBase::Refresh() {
  CustomMusicTreeList* tree = GetTreeView();
  if (!tree)
    return;
  tree->UpdateScrollBar();
  if (tree->update_lock() == 0)
    tree->Invalidate(nullptr);
  tree->UpdateVisibleRows();
}

void MusicListPanelBase::LoadFlatRows(const std::vector<Group>& groups) {
  for (const Group& group : groups) {
    if (group.first == -1)
      InsertSongRows(nullptr, group.second, -1);
  }
  Refresh();
}

void MusicListPanelBase::AddFlatRows(const std::vector<long>& song_ids,
                                     int position,
                                     int group) {
  if (group != -1)
    return;
  InsertSongRows(nullptr, song_ids, position);
  Refresh();
}

void MusicListPanelBase::RemoveFlatRows(const std::vector<int>& positions,
                                        int group) {
  if (group != -1)
    return;
  CustomMusicTreeList* tree = GetTreeView();
  tree->BeginUpdate();
  for (int index : positions) {
    if (index < 0 || index >= tree->GetChildCount(nullptr))
      continue;
    tree->RemoveNodeAt(nullptr, index);
    model_.RowsRemoved(index, 1);
    if (tree_observer())
      tree_observer()->OnTreeNodeRemoved(tree, index);
  }
  tree->EndUpdate();
  if (tree_observer())
    tree_observer()->OnTreeListRowsRemoved(tree);
  Refresh();
}
