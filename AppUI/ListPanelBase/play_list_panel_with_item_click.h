// The row behaviour of a song list panel: a double click plays the row's
// song, a right click shows the song menu for the selection, Return plays
// or pauses and Delete removes the selected songs from the list (asking
// first, except on the playing list). Subclasses keep some rows out
// through the three "before" hooks (true: handled, the base does nothing).

#ifndef APPUI_LISTPANELBASE_PLAY_LIST_PANEL_WITH_ITEM_CLICK_H_
#define APPUI_LISTPANELBASE_PLAY_LIST_PANEL_WITH_ITEM_CLICK_H_

#include <memory>

#include "AppUI/ListPanelBase/play_list_panel_with_list_menu_handle.h"

class PlayListPanelBase;

namespace velk_ui {
class ExtTreeNode;
class ExtTreeView;
}  // namespace velk_ui

class PlayListPanelWithItemClick {
 public:
  explicit PlayListPanelWithItemClick(PlayListPanelBase* panel);
  virtual ~PlayListPanelWithItemClick();

  virtual bool OnBeforeItemContextMenu(velk_ui::ExtTreeNode* node);
  virtual bool OnBeforeItemDoubleClick(velk_ui::ExtTreeNode* node);
  virtual bool OnBeforeItemKeyDown(velk_ui::ExtTreeView* view, unsigned key);
  // Binds the panel's current tree's double-click, right-click and key
  // handlers to this object.
  virtual void AttachToTreeView();
  // |x|, |y| in the view's coordinates.
  virtual void OnItemContextMenu(velk_ui::ExtTreeView* view, int x, int y);
  // |x|, |y| in the window's client coordinates.
  virtual void OnItemDoubleClick(velk_ui::ExtTreeView* view, int x, int y);
  virtual void OnItemKeyDown(velk_ui::ExtTreeView* view, unsigned key);
  virtual std::shared_ptr<PlayListPanelWithListMenuHandle> GetListMenuHandle();

 protected:
  PlayListPanelBase* panel() const { return panel_; }

 private:
  PlayListPanelBase* panel_;
  std::shared_ptr<PlayListPanelWithListMenuHandle> menu_handle_;
};

#endif  // APPUI_LISTPANELBASE_PLAY_LIST_PANEL_WITH_ITEM_CLICK_H_
