/*
 * Moves a single play box between rows and turns its clicks into play, pause or resume. Where the
 * box stands is not recorded here: RowOf is asked each time, and showing and clicking both derive
 * the song from that row through the panel's converter. The check state is set only in
 * ShowSkipControls, so a new play state shows once that is called again.
 */
#include "AppUI/Form/Mini/mini_playing_list_panel_with_skip_song_item.h"

#include "AppControl/play_state/play_state_helper.h"
#include "AppUI/ListPanelBase/play_list_panel_base.h"
#include "AppUI/ListPanelBase/row_cell_controls.h"
#include "core/playcontrol/play_manager.h"
#include "ui_framework/widgets/buttons/check_box_button.h"
#include "ui_framework/widgets/tree/ext_tree_node.h"

namespace {

// The first column is left free for the box.
const int kPlayBoxColumn = 0;

}  // namespace

MiniPlayingListPanelWithSkipSongItem::MiniPlayingListPanelWithSkipSongItem(
    PlayListPanelBase* panel)
    : panel_(panel) {}

MiniPlayingListPanelWithSkipSongItem::~MiniPlayingListPanelWithSkipSongItem() {}

velk_ui::CheckBoxButton* MiniPlayingListPanelWithSkipSongItem::GetPlayButton() {
  if (!play_) {
    play_ = std::make_unique<velk_ui::CheckBoxButton>();
    play_->set_element_name("PlayingList_PlayBtn");
    play_->set_no_focus(true);
    // The box shows the play state, not its clicks.
    play_->set_toggle_on_click(false);
    play_->SetClickHandler(
        [this](velk_ui::Control* control) { OnPlayButtonClicked(control); });
  }
  return play_.get();
}

void MiniPlayingListPanelWithSkipSongItem::ShowSkipControls(
    velk_ui::ExtTreeNode* row) {
  velk_ui::CheckBoxButton* play = GetPlayButton();
  velk_ui::ExtTreeNode* holder = RowOf(play);
  if (holder && holder != row)
    RemoveSkipControls(holder);
  if (!row)
    return;
  // A box already in the row stays put, but the steps below still run, so a repeated call for the
  // same row refreshes the check state.
  if (RowOf(play) != row)
    PlaceInCell(row, play, kPlayBoxColumn);
  const long id = GetSongIdOfNode(row, panel_->GetNodeToIdConverter());
  PlayManager* player = panel_->services().adapters.player;
  const int state = player ? player->GetPlayState() : kPlayStateStopped;
  // An id of -1 means the row has no song, so it must not match. A song still opening counts as
  // playing.
  const bool playing =
      id != -1 && player && id == player->GetPlayingSong() &&
      (state == kPlayStateOpening || state == kPlayStatePlaying);
  const int check = playing ? velk_ui::CheckBoxButton::kFull
                            : velk_ui::CheckBoxButton::kClear;
  if (play->check_state() != check) {
    play->SetCheckState(check);
    play->Invalidate(nullptr);
  }
}

void MiniPlayingListPanelWithSkipSongItem::RemoveSkipControls(
    velk_ui::ExtTreeNode* row) {
  // Only the row holding the box can give it up: once the box has moved from row A to row B, a
  // late call for A changes nothing.
  if (row && play_ && RowOf(play_.get()) == row)
    TakeOutOfRow(play_.get());
}

void MiniPlayingListPanelWithSkipSongItem::OnPlayButtonClicked(
    velk_ui::Control* control) {
  velk_ui::ExtTreeNode* row = RowOf(control);
  const SongListServices& services = panel_->services();
  PlayManager* player = services.adapters.player;
  if (!row || !player)
    return;
  const long id = GetSongIdOfNode(row, panel_->GetNodeToIdConverter());
  if (id == -1)
    return;
  // The current song is paused or resumed in place; PlaySong is kept for the other rows.
  if (services.state && id == services.state->song_id()) {
    if (player->GetPlayState() == kPlayStatePlaying)
      player->Pause();
    else
      player->Play();
    return;
  }
  player->PlaySong(id);
}
