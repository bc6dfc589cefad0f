/*
 * Shows a title label and three buttons in the title cell of one row at a time. ShowSkipControls
 * makes them on first use and moves them to the given row, and RemoveSkipControls takes them off
 * again. A click finds its row through the button's parent; the two menu buttons then select that
 * row alone and open a menu whose commands act on the selection. The controls belong to this
 * object throughout, and a row only holds them.
 */
#include "AppUI/ListPanelBase/play_list_panel_with_skip_song_item.h"

#include <vector>

#include "AppControl/menu/general_playlist_menu.h"
#include "AppControl/menu/view_playlist_menu.h"
#include "AppUI/ListPanelBase/play_list_panel_base.h"
#include "AppUI/ListPanelBase/playlist_tree_node.h"
#include "AppUI/ListPanelBase/row_cell_controls.h"
#include "AppUI/ListPanelBase/song_list_colors.h"
#include "AppUI/ListPanelBase/song_list_columns.h"
#include "AppUI/ListPanelBase/song_menu_masks.h"
#include "core/playcontrol/play_manager.h"
#include "core/playlist/playlist.h"
#include "core/playlist/playlist_manager.h"
#include "core/songcenter/song_item_center.h"
#include "ui_framework/core/windows/window_container.h"
#include "ui_framework/widgets/tree/ext_tree_view.h"

namespace {

// An opening song counts as playing, so the play button shows the full look before the song has
// finished opening.
bool IsRowOpeningOrPlaying(int state) {
  return state == kPlayStateOpening || state == kPlayStatePlaying;
}

template <typename T>
std::unique_ptr<T> MakeSkipTool(const char* name) {
  auto control = std::make_unique<T>();
  control->set_element_name(name);
  control->set_no_focus(true);
  return control;
}

}  // namespace

PlayListPanelWithSkipSongItem::PlayListPanelWithSkipSongItem(
    PlayListPanelBase* panel)
    : panel_(panel) {}

PlayListPanelWithSkipSongItem::~PlayListPanelWithSkipSongItem() {
  // A set title_ stands for all four controls, since MakeControls makes them together. They have
  // to leave the row before the members that own them are destroyed.
  if (title_)
    RemoveSkipControls(RowOf(title_.get()));
}

void PlayListPanelWithSkipSongItem::MakeControls() {
  if (title_)
    return;
  title_ = std::make_unique<velk_ui::Label>(nullptr);
  title_->set_element_name("SkipLabel_SongName");
  title_->set_no_focus(true);
  title_->SetMouseTransparent(true);
  title_->set_horizontal_alignment(0);
  title_->set_text_color(kSongListDimColor);
  play_ = MakeSkipTool<velk_ui::CheckBoxButton>("SkipButton_Play");
  play_->SetClickHandler(
      [this](velk_ui::Control* control) { OnSkipPlayClicked(control); });
  add_to_ = MakeSkipTool<velk_ui::Button>("SkipButton_AddTo");
  add_to_->SetClickHandler(
      [this](velk_ui::Control* control) { OnSkipAddToClicked(control); });
  more_ = MakeSkipTool<velk_ui::Button>("SkipButton_More");
  more_->SetClickHandler(
      [this](velk_ui::Control* control) { OnSkipMoreClicked(control); });
}

void PlayListPanelWithSkipSongItem::ShowSkipControls(
    velk_ui::ExtTreeNode* row) {
  // The controls leave their old row first, even if it is the one they are about to join. A null
  // row therefore just hides them.
  if (title_ && RowOf(title_.get()))
    RemoveSkipControls(RowOf(title_.get()));
  if (!row)
    return;
  MakeControls();
  const std::wstring title = row->view()->RowText(row, kTitleColumn);
  if (title_->GetText() != title) {
    title_->SetText(title);
    title_->Invalidate(nullptr);
  }
  PlaceInTitleCell(row, title_.get(), false);
  PlaceInTitleCell(row, play_.get(), false);
  PlaceInTitleCell(row, add_to_.get(), false);
  PlaceInTitleCell(row, more_.get(), false);
  int state = -1;
  const bool current = IsPlayingSongNode(panel_->services(), row, &state,
                                         panel_->GetNodeToIdConverter());
  // The current song may be paused: the button then has the clear look, while the title label
  // below is hidden all the same.
  const int look = current && IsRowOpeningOrPlaying(state)
                       ? velk_ui::CheckBoxButton::kFull
                       : velk_ui::CheckBoxButton::kClear;
  if (play_->check_state() != look) {
    play_->SetCheckState(look);
    play_->Invalidate(nullptr);
  }
  // The current song's row shows its name in the playing mark, so this label would repeat it.
  title_->SetVisible(!current);
}

void PlayListPanelWithSkipSongItem::RemoveSkipControls(
    velk_ui::ExtTreeNode* row) {
  if (!row)
    return;
  for (velk_ui::Control* control : std::vector<velk_ui::Control*>{
           title_.get(), play_.get(), add_to_.get(), more_.get()}) {
    // A control that is not made yet, or that sits in another row, is left alone.
    if (control && control->parent() == row)
      TakeOutOfRow(control);
  }
}

std::shared_ptr<PlayListPanelWithListMenuHandle>
PlayListPanelWithSkipSongItem::GetListMenuHandle() {
  // Made on first use and then shared: the menus' handlers hold copies, so the handle lasts as
  // long as one of them does.
  if (!menu_handle_)
    menu_handle_ = std::make_shared<PlayListPanelWithListMenuHandle>(panel_);
  return menu_handle_;
}

void PlayListPanelWithSkipSongItem::RefreshControls() {
  RefreshSkipPlayButton();
  velk_ui::ExtTreeNode* row = title_ ? RowOf(title_.get()) : nullptr;
  // The cast gives null both for no row and for a row of another kind, and either ends the refresh
  // here.
  auto* song_row = dynamic_cast<PlaylistTreeNode*>(row);
  if (!song_row)
    return;
  const long id = GetSongIdOfNode(row, panel_->GetNodeToIdConverter());
  // An id of -1 means that the row yields no song, and its like box stays as it is.
  if (id != -1)
    song_row->SetLiked(IsSongInFavourites(panel_->services(), id));
}

// Menu commands act on the tree's selection, not on the row under the mouse, so a click must
// select its row before a menu opens. Without a tree nothing is selected.
void PlayListPanelWithSkipSongItem::SelectOnly(velk_ui::ExtTreeNode* row) {
  velk_ui::ExtTreeView* tree = panel_->GetTreeView();
  if (!tree)
    return;
  tree->DeselectAllExcept(row, true);
  tree->SetNodeSelected(row, true);
}

void PlayListPanelWithSkipSongItem::OnSkipPlayClicked(
    velk_ui::Control* control) {
  auto* button = static_cast<velk_ui::CheckBoxButton*>(control);
  if (button->check_state() == velk_ui::CheckBoxButton::kClear) {
    panel_->services().adapters.player->Pause();
    return;
  }
  velk_ui::ExtTreeNode* row = RowOf(control);
  if (!row)
    return;
  SelectOnly(row);
  PlayNodes(panel_->services(), {row}, false, panel_->GetNodeToIdConverter());
}

void PlayListPanelWithSkipSongItem::OnSkipAddToClicked(
    velk_ui::Control* control) {
  velk_ui::ExtTreeNode* row = RowOf(control);
  if (!row)
    return;
  SelectOnly(row);
  const SongListServices& services = panel_->services();
  ViewPlaylistMenu menu(panel_->GetListId(), services.menu_sources);
  std::shared_ptr<PlayListPanelWithListMenuHandle> handle = GetListMenuHandle();
  menu.SetCommandHandler(
      [handle](int command) { handle->OnMenuCommand(command); });
  if (services.show_menu_below)
    services.show_menu_below(&menu, control, control->GetWindowContainer());
}

void PlayListPanelWithSkipSongItem::OnSkipMoreClicked(
    velk_ui::Control* control) {
  velk_ui::ExtTreeNode* row = RowOf(control);
  if (!row)
    return;
  SelectOnly(row);
  const SongListServices& services = panel_->services();
  // The selection has already changed by the time the list turns out to be missing; only the menu
  // is left out.
  PlaylistPtr list = services.adapters.lists->GetPlaylist(panel_->GetListId());
  if (!list)
    return;
  NodeToIdConverter converter = panel_->GetNodeToIdConverter();
  // The same facts as the right-click menu's.
  const SongMenuRows rows = OneRowMenuFacts(services, row, converter);
  // Built from the clicked row alone, which matches the single selection that SelectOnly has just
  // made.
  const SongMenuMasks masks = ComputeSongMenuMasks(list->list_type(), rows);
  GeneralPlaylistMenu menu(list->list_id(), masks.shown, masks.disabled,
                           services.menu_sources);
  std::shared_ptr<PlayListPanelWithListMenuHandle> handle = GetListMenuHandle();
  menu.SetCommandHandler(
      [handle](int command) { handle->OnMenuCommand(command); });
  if (services.show_menu_below)
    services.show_menu_below(&menu, control, control->GetWindowContainer());
}

void PlayListPanelWithSkipSongItem::RefreshSkipPlayButton() {
  // Before the first use there is no button, and while the controls are off it has no row; in both
  // cases there is nothing to refresh.
  velk_ui::ExtTreeNode* row = play_ ? RowOf(play_.get()) : nullptr;
  if (!row)
    return;
  int state = -1;
  if (!IsPlayingSongNode(panel_->services(), row, &state,
                         panel_->GetNodeToIdConverter())) {
    return;
  }
  const int look = IsRowOpeningOrPlaying(state)
                       ? velk_ui::CheckBoxButton::kFull
                       : velk_ui::CheckBoxButton::kClear;
  // A look that has not changed costs no repaint.
  if (play_->check_state() != look) {
    play_->SetCheckState(look);
    play_->Invalidate(nullptr);
  }
}
