// The mini list's only hover tool: the row under the mouse shows a play box
// "PlayingList_PlayBtn" in its first column, pressed while the row's song
// plays. A click pauses or resumes the current song, or plays another.

#ifndef APPUI_FORM_MINI_MINI_PLAYING_LIST_PANEL_WITH_SKIP_SONG_ITEM_H_
#define APPUI_FORM_MINI_MINI_PLAYING_LIST_PANEL_WITH_SKIP_SONG_ITEM_H_

#include <memory>

class PlayListPanelBase;

namespace velk_ui {
class CheckBoxButton;
class Control;
class ExtTreeNode;
}  // namespace velk_ui

class MiniPlayingListPanelWithSkipSongItem {
 public:
  explicit MiniPlayingListPanelWithSkipSongItem(PlayListPanelBase* panel);
  ~MiniPlayingListPanelWithSkipSongItem();

  // Moves the play box into |row| (null only takes it out of the last).
  void ShowSkipControls(velk_ui::ExtTreeNode* row);
  void RemoveSkipControls(velk_ui::ExtTreeNode* row);
  // Made on first use.
  velk_ui::CheckBoxButton* GetPlayButton();
  void OnPlayButtonClicked(velk_ui::Control* control);

 private:
  PlayListPanelBase* const panel_;
  // Held by the row it stands in, which it leaves as it goes.
  std::unique_ptr<velk_ui::CheckBoxButton> play_;
};

#endif  // APPUI_FORM_MINI_MINI_PLAYING_LIST_PANEL_WITH_SKIP_SONG_ITEM_H_
