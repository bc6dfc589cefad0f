/*
 * Shows songs as root rows or under group header rows, following the adapter's notifications. A
 * group number is the index of its header among the roots, and -1 stands for the roots themselves,
 * so the tree and the adapter must keep the same order. A header holds its bare name in text() and
 * the name with the count in its title column, from which the strip copies its label. The two
 * scroll handlers place the strip, and the two converters translate between rows and song ids
 * through the same group and index pairs.
 */
#include "AppUI/ListPanelBase/local_music_list_panel.h"

#include <math.h>

#include <memory>
#include <utility>

#include "AppUI/ListPanelBase/ListAdapter/local_classifylist_data_adapter.h"
#include "AppUI/ListPanelBase/general_music_list_panel.h"
#include "AppUI/ListPanelBase/song_list_colors.h"
#include "AppUI/ListPanelBase/song_list_columns.h"
#include "ui_framework/core/drawing/canvas.h"

namespace {

const UINT kSizeColumnFormat = DT_VCENTER;

LocallistTreeNode* AsLocalRow(velk_ui::ExtTreeNode* node) {
  return dynamic_cast<LocallistTreeNode*>(node);
}

// A null node gives false, as the cast of null is null; OnTopNodeChanged passes its node on
// without a check of its own.
bool IsGroupRow(velk_ui::ExtTreeNode* node) {
  LocallistTreeNode* row = AsLocalRow(node);
  return row && row->is_group();
}

}  // namespace

const wchar_t LocalMusicListPanel::kUnknownGroup[] = L"未知";

LocalMusicTreeList::LocalMusicTreeList(velk_ui::ExtTreeNodeFactory* factory)
    : CustomMusicTreeList(factory) {}

void LocalMusicTreeList::PaintRowBackground(velk_ui::Canvas* canvas,
                                            velk_ui::ExtTreeNode* node,
                                            bool hot,
                                            const velk_ui::RectF& row) {
  if (IsGroupRow(node)) {
    // The picture's middle column stretches across, at full height.
    if (const velk_ui::Bitmap* picture = even_row_back()) {
      // A picture 9 wide gives x = 4, and the source is the one-pixel column from 4 to 5.
      const int x = picture->width() / 2;
      const RECT rect = {static_cast<LONG>(lround(row.left)),
                         static_cast<LONG>(lround(row.top)),
                         static_cast<LONG>(lround(row.right)),
                         static_cast<LONG>(lround(row.bottom))};
      canvas->DrawBitmapNine(*picture, RECT{x, 0, x + 1, picture->height()},
                             rect);
    }
    // Headers leave before the selected and hot tests, so neither state changes their look.
    return;
  }
  if (node->selected()) {
    DrawRowPicture(canvas, row_selected_back(), row);
    return;
  }
  // Index counts from 0, so the second root row, index 1, is the first to take even_row_back().
  // Rows with a parent fail the first test and are not striped.
  const bool odd_root = !node->parent_node() && node->index() % 2 == 1;
  DrawRowPicture(canvas, odd_root ? even_row_back() : row_normal_back(), row);
  // The hot picture goes over the one just drawn. A selected row has already returned, so it shows
  // no hot picture.
  if (hot)
    DrawRowPicture(canvas, row_hot_back(), row);
}

LocalMusicListPanel::LocalMusicListPanel(SongItemCenter* songs)
    : MusicListPanelBase(songs) {
  set_element_name("LocalListPanel");
  column_head()->set_element_name("ListHead");
  column_head()->set_title_color(kSongListTextColor);
  std::vector<ColumnSpec> columns = GeneralMusicListPanel::SongColumns();
  columns.push_back({110, L"大小", 80, 15, kSizeColumnFormat});
  InsertColumns(columns);
  // The handlers set below use strip_ and strip_label_, which are created only further down, so
  // rows must not be added or scrolled before the constructor is through.
  tree_ = AddTree(std::make_unique<LocalMusicTreeList>(&factory_));
  tree_->set_element_name("LocalList");
  tree_->set_multi_select(true);
  tree_->SetDefaultRowHeight(kSongRowHeight);
  tree_->SetTopNodeChangedHandler([this](velk_ui::ExtTreeView*,
                                         velk_ui::ExtTreeNode* node,
                                         int) { OnTopNodeChanged(node); });
  tree_->SetScrolledHandler([this](velk_ui::ExtTreeView*) { OnScrolled(); });
  // The strip lies over the rows' top.
  strip_ = AddUnderScrollBar(std::make_unique<velk_ui::Container>());
  strip_->set_element_name("ListGroupNameContainer");
  strip_->SetVisible(false);
  strip_label_ = strip_->AddChild(std::make_unique<velk_ui::Label>(nullptr));
  strip_label_->set_element_name("ListGroupNameLabel");
  strip_label_->set_horizontal_alignment(0);
  // The strip names the group; clicks go to the rows under it.
  strip_label_->SetMouseTransparent(true);
  strip_label_->set_text_color(kSongListTextColor);
  scroll_bar()->set_element_name("ListScrollBar");
}

LocalMusicListPanel::~LocalMusicListPanel() = default;

void LocalMusicListPanel::SetColumnHeadVisible(bool show) {
  velk_ui::ColumnHead* head = column_head();
  if (head->IsVisible() == show)
    return;
  // With a head from 0 to 30, the table's top is 30 while the head shows and 0 while it is hidden.
  // The bottom edge stays, so the table gains or loses the head's height.
  const RECT head_bounds = head->GetBounds();
  RECT tree_bounds = tree_->GetBounds();
  tree_bounds.top = show ? head_bounds.bottom : head_bounds.top;
  head->SetVisible(show);
  tree_->SetBounds(&tree_bounds);
  strip_->SetVisible(!show);
  Invalidate(nullptr);
}

NodeToIdConverter LocalMusicListPanel::NodeToIds() const {
  // The converter holds its own shared pointer, so it keeps using the adapter attached at this
  // moment, even if the panel gets another one later.
  std::shared_ptr<PlaylistDataAdapter> adapter = GetDataAdapter();
  return [adapter](const NodeVector& nodes, std::vector<long>* ids, long*) {
    if (!adapter)
      return;
    for (velk_ui::ExtTreeNode* node : nodes) {
      // A header in the selection adds nothing, not even the songs under it.
      if (IsGroupRow(node))
        continue;
      const int group = node->parent_node() ? node->parent_node()->index() : -1;
      const long id = adapter->GetItemAt(group, node->index());
      // Ids of 0 or less are dropped, so the result can be shorter than the list of nodes.
      if (id > 0)
        ids->push_back(id);
    }
  };
}

IdToNodeConverter LocalMusicListPanel::IdsToNodes() const {
  std::shared_ptr<PlaylistDataAdapter> adapter = GetDataAdapter();
  // The panel's operations run the converter at once; the tree outlives it.
  LocalMusicTreeList* tree = tree_;
  return [adapter, tree](const std::vector<long>& ids, NodeVector* nodes) {
    if (!adapter)
      return;
    for (long id : ids) {
      int group = -1;
      int index = -1;
      if (!adapter->FindItemPosition(id, &group, &index))
        continue;
      velk_ui::ExtTreeNode* parent =
          group >= 0 ? tree->GetChildNode(nullptr, group) : nullptr;
      // Without this test a song of a group with no header row would be looked up among the roots,
      // because a null parent means the root level.
      if (group >= 0 && !parent)
        continue;
      if (velk_ui::ExtTreeNode* node = tree->GetChildNode(parent, index))
        nodes->push_back(node);
    }
  };
}

// Null has two meanings: the roots when |group| is negative, or a group with no header row.
// Callers tell them apart with group >= 0 && !parent before they touch any row; otherwise a change
// for a missing group would land on the roots.
velk_ui::ExtTreeNode* LocalMusicListPanel::ParentOf(int group) const {
  return group >= 0 ? tree_->GetChildNode(nullptr, group) : nullptr;
}

// static
std::wstring LocalMusicListPanel::GroupTitle(const std::wstring& name,
                                             size_t count) {
  return name + L"（" + std::to_wstring(count) + L" 首）";
}

void LocalMusicListPanel::InsertRows(int position,
                                     int group,
                                     const std::vector<long>& ids) {
  velk_ui::ExtTreeNode* parent = ParentOf(group);
  if (group >= 0 && !parent)
    return;
  InsertSongRows(parent, ids, position);
  if (parent) {
    // The title is rebuilt from text(), which stays the bare name. Building it from the column
    // text would pile up counts. A group "Rock" with 3 songs that gets 2 more goes from "Rock（3
    // 首）" to "Rock（5 首）".
    parent->set_column_text(
        kTitleColumn, GroupTitle(parent->text(), parent->child_nodes().size()));
    model()->RowsChanged(parent->index(), 1);
    // Until a scroll the strip names the first group as its row does.
    if (parent->index() == 0 && tree_->scroll_offset() == 0)
      strip_label_->SetText(parent->column_text(kTitleColumn));
  }
}

void LocalMusicListPanel::OnSongItemLoaded(const std::vector<Group>& groups) {
  tree_->BeginUpdate();
  for (size_t i = 0; i < groups.size(); ++i) {
    // The header has to be in the tree before its songs, since InsertRows finds the parent by
    // index and gives up when there is none.
    AddGroupRow(static_cast<int>(i), GroupName(groups[i].first));
    InsertRows(-1, groups[i].first, groups[i].second);
  }
  tree_->EndUpdate();
  Refresh();
}

void LocalMusicListPanel::OnSongItemAdd(const std::vector<long>& song_ids,
                                        int position,
                                        int group) {
  InsertRows(position, group, song_ids);
  Refresh();
}

void LocalMusicListPanel::OnSongItemDelete(std::vector<int> positions,
                                           int group) {
  velk_ui::ExtTreeNode* parent = ParentOf(group);
  if (group >= 0 && !parent)
    return;
  tree_->BeginUpdate();
  for (int index : positions) {
    // The child count is read afresh for each position because every removal lowers it.
    if (index < 0 || index >= tree_->GetChildCount(parent))
      continue;
    tree_->RemoveNodeAt(parent, index);
    // Only root rows are reported to the model here. For songs under a header, the header itself
    // is reported as changed after the loop.
    if (!parent)
      model()->RowsRemoved(index, 1);
    if (tree_observer())
      tree_observer()->OnTreeNodeRemoved(tree_, index);
  }
  // The count follows removals as it follows additions.
  if (parent) {
    parent->set_column_text(
        kTitleColumn, GroupTitle(parent->text(), parent->child_nodes().size()));
    model()->RowsChanged(parent->index(), 1);
  }
  tree_->EndUpdate();
  if (tree_observer())
    tree_observer()->OnTreeListRowsRemoved(tree_);
  Refresh();
}

void LocalMusicListPanel::OnSongItemUpdate(long song_id,
                                           int index,
                                           int group,
                                           SongUpdateField field) {
  velk_ui::ExtTreeNode* parent = ParentOf(group);
  if (group >= 0 && !parent)
    return;
  UpdateSongRow(parent, index, song_id, field);
}

void LocalMusicListPanel::OnGroupAdd(int, int row, const std::wstring& name) {
  AddGroupRow(row, name);
}

// An adapter of another type yields an empty name, which AddGroupRow replaces with kUnknownGroup.
std::wstring LocalMusicListPanel::GroupName(int group) {
  auto* grouped =
      dynamic_cast<LocalClassifylistDataAdapter*>(GetDataAdapter().get());
  return grouped ? grouped->GetGroupName(group) : std::wstring();
}

void LocalMusicListPanel::AddGroupRow(int row, std::wstring name) {
  velk_ui::ExtTreeNode* node =
      row < 0 ? tree_->AppendNode(nullptr) : tree_->InsertNode(nullptr, row);
  LocallistTreeNode* header = AsLocalRow(node);
  // A null node or one of another type ends the work here, before the model hears of a row.
  if (!header)
    return;
  header->MakeGroupHeader();
  // The index comes from the node, as |row| may be -1 for an appended one.
  model()->RowsAdded(node->index(), 1);
  tree_->SetNodeExpanded(true, node);
  if (name.empty())
    name = kUnknownGroup;
  // The bare name goes into both places. The title column gains its count when InsertRows next
  // runs for this group, so a header from OnGroupAdd shows the name alone until then.
  node->SetText(name.c_str());
  node->set_column_text(kTitleColumn, name);
  if (row == 0)
    strip_label_->SetText(name);
}

void LocalMusicListPanel::OnGroupDelete(int group) {
  if (group < 0 || group >= tree_->GetChildCount(nullptr))
    return;
  // Later groups move down by one: after group 1 goes, the former group 2 is found at index 1, and
  // calls that follow must use the new numbers.
  tree_->RemoveNodeAt(nullptr, group);
  model()->RowsRemoved(group, 1);
  if (tree_observer())
    tree_observer()->OnTreeListRowsRemoved(tree_);
  Refresh();
}

void LocalMusicListPanel::OnSongItemUpdateEx(long,
                                             int index,
                                             int group,
                                             const SongItemUpdateEx& update) {
  if (!(update.kind & kFavouriteChanged))
    return;
  velk_ui::ExtTreeNode* parent = ParentOf(group);
  if (group >= 0 && !parent)
    return;
  auto* row =
      dynamic_cast<PlaylistTreeNode*>(tree_->GetChildNode(parent, index));
  if (row)
    row->SetLiked(update.value);
}

// Handles a header row coming to the top, while OnScrolled handles song rows under a header. The
// strip covers the header exactly: with the tree at left 0, top 30 and a header 800 by 36, it
// spans 0 to 800 and 30 to 66.
void LocalMusicListPanel::OnTopNodeChanged(velk_ui::ExtTreeNode* node) {
  if (!IsGroupRow(node))
    return;
  strip_label_->SetText(node->column_text(kTitleColumn));
  const RECT tree_bounds = tree_->GetBounds();
  RECT strip = {tree_bounds.left, tree_bounds.top,
                tree_bounds.left + node->GetWidth(),
                tree_bounds.top + node->GetHeight()};
  strip_->SetBounds(&strip);
}

void LocalMusicListPanel::OnScrolled() {
  velk_ui::ExtTreeNode* top = tree_->top_node();
  // A root row on top, whether a header or an ungrouped song, leaves the strip as it is.
  if (!top || !top->parent_node())
    return;
  velk_ui::ExtTreeNode* group = top->parent_node();
  strip_label_->SetText(group->column_text(kTitleColumn));
  const RECT tree_bounds = tree_->GetBounds();
  const RECT row = top->GetBounds();
  // The list of children cannot be empty here, as top is one of them.
  const bool last = top == group->child_nodes().back();
  // The strip rides up with the end of its group.
  const LONG offset = last ? row.top : 0;
  // Row bounds count from the tree's top, so the tree's own position is added. With the tree at 30
  // and the group's last row from -10 to 24, the strip runs from 20 to 54; for an earlier row of
  // the same height it stays at 30 to 64.
  RECT strip = {tree_bounds.left, tree_bounds.top + offset,
                tree_bounds.left + (row.right - row.left),
                tree_bounds.top + offset + (row.bottom - row.top)};
  strip_->SetBounds(&strip);
  strip_->Invalidate(nullptr);
}
