// The playing mark of a song list: the row of the current song shows its
// title in "PlayingName" followed by the animated "PlayingImage", which
// moves while the song plays. The two controls are made once and move from
// row to row: they are this object's, and a row only holds them (a row that
// goes lets them go).

#ifndef APPUI_LISTPANELBASE_PLAY_LIST_PANEL_WITH_PLAYING_ITEM_H_
#define APPUI_LISTPANELBASE_PLAY_LIST_PANEL_WITH_PLAYING_ITEM_H_

#include <memory>
#include <string>

#include "core/songcenter/song_item.h"
#include "ui_framework/widgets/image/animate_image.h"
#include "ui_framework/widgets/label/auto_size_label.h"

class PlayListPanelBase;

namespace velk_ui {
class ExtTreeNode;
}  // namespace velk_ui

class PlayListPanelWithPlayingItem {
 public:
  explicit PlayListPanelWithPlayingItem(PlayListPanelBase* panel);
  virtual ~PlayListPanelWithPlayingItem();

  // Moves the mark to the song's row (-1 or a song without a row clears
  // it) and animates it while |play_state| is playing. Returns the row
  // that received the mark, null when it stayed or went.
  virtual velk_ui::ExtTreeNode* SetPlayingItem(long song_id, int play_state);
  virtual void OnHoverRowChanged(velk_ui::ExtTreeNode* row, bool entered) {}
  virtual void ClearPlayingItem();
  // Moves the mark to the player's current song, as the player stands now
  // (rows just loaded may hold it).
  void ShowCurrentSong();
  // Starts or stops the animation; an animation already so is left alone.
  void SetAnimating(bool animating);
  // The current song turned unplayable: its animation stops, as nothing
  // will play.
  void OnSongUpdated(long song_id, SongUpdateField fields);
  // Made on first use.
  velk_ui::AutoSizeLabel* GetPlayingNameLabel();
  velk_ui::AnimateImage* GetPlayingImage();

 protected:
  // The mark's title for |row|.
  virtual std::wstring TitleOf(velk_ui::ExtTreeNode* row, long song_id);
  // What the title cell keeps free beside the name.
  virtual int NameMargin() const;
  // Gives the new name label its look. Only as it is made: the skin's
  // colour, applied when the label first joins a row, has the last word.
  virtual void OnNameLabelMade(velk_ui::AutoSizeLabel* name) {}
  // Scrolls a hidden |row| into view with |margin| rows after it.
  static void ScrollIntoView(velk_ui::ExtTreeNode* row, int margin);
  PlayListPanelBase* panel() const { return panel_; }

 private:
  // Limits the name to its row's title column, less NameMargin().
  void FitNameToColumn();

  std::unique_ptr<velk_ui::AutoSizeLabel> name_;
  std::unique_ptr<velk_ui::AnimateImage> image_;
  PlayListPanelBase* panel_;
};

// The general lists', local music's and the downloads' mark: the song's
// own title in the dim colour, room for the hover tools beside it.
class GeneralPlayListPanelWithPlayingItem
    : public PlayListPanelWithPlayingItem {
 public:
  explicit GeneralPlayListPanelWithPlayingItem(PlayListPanelBase* panel);

  void OnNameLabelMade(velk_ui::AutoSizeLabel* name) override;

 protected:
  std::wstring TitleOf(velk_ui::ExtTreeNode* row, long song_id) override;
  int NameMargin() const override;
};

#endif  // APPUI_LISTPANELBASE_PLAY_LIST_PANEL_WITH_PLAYING_ITEM_H_
