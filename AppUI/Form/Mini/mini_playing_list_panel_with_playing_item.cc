/*
 * Extends the base class's playing mark with a duration label. SetPlayingItem lets the base mark
 * the song's row, then fills the label from that row's text and lays it in the duration cell. One
 * label serves the whole list: it is owned here, held by a row, and taken out again by
 * ClearPlayingItem.
 */
#include "AppUI/Form/Mini/mini_playing_list_panel_with_playing_item.h"

#include "AppUI/Form/Mini/mini_playing_music_list_panel.h"
#include "AppUI/ListPanelBase/play_list_panel_base.h"
#include "AppUI/ListPanelBase/row_cell_controls.h"
#include "AppUI/ListPanelBase/song_list_columns.h"
#include "core/songcenter/song_item_center.h"
#include "ui_framework/widgets/label/label.h"
#include "ui_framework/widgets/tree/ext_tree_node.h"
#include "ui_framework/widgets/tree/ext_tree_view.h"

namespace {

// The playing row is scrolled into view with this many rows after it.
const int kVisibleMargin = 5;

}  // namespace

MiniPlayingListPanelWithPlayingItem::MiniPlayingListPanelWithPlayingItem(
    PlayListPanelBase* panel)
    : PlayListPanelWithPlayingItem(panel) {}

// The label must leave its row before duration_ is destroyed. The base destructor could not see to
// it, as virtual calls made there no longer reach this class's ClearPlayingItem.
MiniPlayingListPanelWithPlayingItem::~MiniPlayingListPanelWithPlayingItem() {
  ClearPlayingItem();
}

void MiniPlayingListPanelWithPlayingItem::OnNameLabelMade(
    velk_ui::AutoSizeLabel* name) {
  name->set_text_color(kMarkColor);
}

velk_ui::Label* MiniPlayingListPanelWithPlayingItem::GetDurationLabel() {
  if (!duration_) {
    duration_ = std::make_unique<velk_ui::Label>(nullptr);
    duration_->set_element_name("Duration");
    duration_->SetMouseTransparent(true);
    duration_->set_no_focus(true);
    duration_->set_text_color(kMarkColor);
    duration_->set_horizontal_alignment(0);
  }
  return duration_.get();
}

std::wstring MiniPlayingListPanelWithPlayingItem::TitleOf(
    velk_ui::ExtTreeNode* row,
    long song_id) {
  SongItem song;
  if (panel()->services().adapters.songs->GetSongItemCopy(song_id, &song))
    return MiniSongText(song);
  return PlayListPanelWithPlayingItem::TitleOf(row, song_id);
}

velk_ui::ExtTreeNode* MiniPlayingListPanelWithPlayingItem::SetPlayingItem(
    long song_id,
    int play_state) {
  velk_ui::ExtTreeNode* row =
      PlayListPanelWithPlayingItem::SetPlayingItem(song_id, play_state);
  if (!row)
    return nullptr;
  velk_ui::Label* duration = GetDurationLabel();
  const std::wstring text = row->view()->RowText(row, kMiniDurationColumn);
  if (duration->GetText() != text)
    duration->SetText(text);
  // MiniPlayinglistTreeNode::PaintCell draws nothing in a cell that holds a control, so the label
  // replaces the painted duration instead of lying over it.
  PlaceInCell(row, duration, kMiniDurationColumn);
  ScrollIntoView(row, kVisibleMargin);
  return row;
}

void MiniPlayingListPanelWithPlayingItem::ClearPlayingItem() {
  PlayListPanelWithPlayingItem::ClearPlayingItem();
  // Tests the field rather than calling GetDurationLabel, which would make a label only to remove
  // it.
  if (duration_)
    TakeOutOfRow(duration_.get());
}
