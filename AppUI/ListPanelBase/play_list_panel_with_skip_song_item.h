// The hover tools of a song list: the row under the mouse shows a dim title
// "SkipLabel_SongName" and three buttons, play or pause "SkipButton_Play",
// "add to" "SkipButton_AddTo" and the song menu "SkipButton_More". The
// controls are made once and move with the mouse; on the current song's
// row the playing mark shows the title, so the tools' own title hides.
// The tools are this object's; a row only holds them while they stand in it.

#ifndef APPUI_LISTPANELBASE_PLAY_LIST_PANEL_WITH_SKIP_SONG_ITEM_H_
#define APPUI_LISTPANELBASE_PLAY_LIST_PANEL_WITH_SKIP_SONG_ITEM_H_

#include <memory>

#include "AppUI/ListPanelBase/play_list_panel_with_list_menu_handle.h"
#include "ui_framework/widgets/buttons/button.h"
#include "ui_framework/widgets/buttons/check_box_button.h"
#include "ui_framework/widgets/label/label.h"

class PlayListPanelBase;

namespace velk_ui {
class ExtTreeNode;
}  // namespace velk_ui

class PlayListPanelWithSkipSongItem {
 public:
  explicit PlayListPanelWithSkipSongItem(PlayListPanelBase* panel);
  virtual ~PlayListPanelWithSkipSongItem();

  // Moves the tools into |row| (null only takes them out).
  virtual void ShowSkipControls(velk_ui::ExtTreeNode* row);
  virtual void RemoveSkipControls(velk_ui::ExtTreeNode* row);
  virtual std::shared_ptr<PlayListPanelWithListMenuHandle> GetListMenuHandle();

  // After a play event: the play button of the current song's row follows
  // the play state, and the hovered row's like box the favourites.
  void RefreshControls();
  // The play button of the current song's row follows the play state; a
  // button on another song's row keeps its look.
  void RefreshSkipPlayButton();

  void OnSkipPlayClicked(velk_ui::Control* control);
  void OnSkipAddToClicked(velk_ui::Control* control);
  void OnSkipMoreClicked(velk_ui::Control* control);

  velk_ui::Label* title_label() const { return title_.get(); }
  velk_ui::CheckBoxButton* play_button() const { return play_.get(); }
  velk_ui::Button* add_to_button() const { return add_to_.get(); }
  velk_ui::Button* more_button() const { return more_.get(); }

 protected:
  PlayListPanelBase* panel() const { return panel_; }

 private:
  void MakeControls();
  // Makes |row| the only selected row of the panel's tree.
  void SelectOnly(velk_ui::ExtTreeNode* row);

  std::unique_ptr<velk_ui::CheckBoxButton> play_;
  std::unique_ptr<velk_ui::Button> add_to_;
  std::unique_ptr<velk_ui::Button> more_;
  std::unique_ptr<velk_ui::Label> title_;
  PlayListPanelBase* panel_;
  std::shared_ptr<PlayListPanelWithListMenuHandle> menu_handle_;
};

#endif  // APPUI_LISTPANELBASE_PLAY_LIST_PANEL_WITH_SKIP_SONG_ITEM_H_
