// The mini list's playing mark: the current song's row shows "title -
// singer" and the animation in its title cell, both in the mark's blue,
// and its duration "Duration" in the next column; the row is scrolled into
// view when the mark moves there.

#ifndef APPUI_FORM_MINI_MINI_PLAYING_LIST_PANEL_WITH_PLAYING_ITEM_H_
#define APPUI_FORM_MINI_MINI_PLAYING_LIST_PANEL_WITH_PLAYING_ITEM_H_

#include <memory>
#include <string>

#include "AppUI/ListPanelBase/play_list_panel_with_playing_item.h"

namespace velk_ui {
class Label;
}  // namespace velk_ui

class MiniPlayingListPanelWithPlayingItem
    : public PlayListPanelWithPlayingItem {
 public:
  static const uint32_t kMarkColor = 0xFF43B1E0;

  explicit MiniPlayingListPanelWithPlayingItem(PlayListPanelBase* panel);
  ~MiniPlayingListPanelWithPlayingItem() override;

  velk_ui::ExtTreeNode* SetPlayingItem(long song_id, int play_state) override;
  void ClearPlayingItem() override;
  void OnNameLabelMade(velk_ui::AutoSizeLabel* name) override;
  // Made on first use.
  velk_ui::Label* GetDurationLabel();

 protected:
  std::wstring TitleOf(velk_ui::ExtTreeNode* row, long song_id) override;

 private:
  // Held by the playing row.
  std::unique_ptr<velk_ui::Label> duration_;
};

#endif  // APPUI_FORM_MINI_MINI_PLAYING_LIST_PANEL_WITH_PLAYING_ITEM_H_
