// What the rows of the download lists do beyond every song list: a running
// download's row shows a start/pause toggle, a delete button and its title
// while the mouse is over it; its right click offers start, pause and
// removal, its Delete key removes after asking; the finished list removes
// (and deletes files, when asked) through the download manager. Each
// behaviour belongs to the download list panel. UI thread only.

#ifndef APPUI_CONTENTPANEL_DOWNLOAD_ROW_ACTIONS_H_
#define APPUI_CONTENTPANEL_DOWNLOAD_ROW_ACTIONS_H_

#include <memory>
#include <vector>

#include "AppUI/ListPanelBase/play_list_panel_with_item_click.h"
#include "AppUI/ListPanelBase/play_list_panel_with_list_menu_handle.h"
#include "AppUI/ListPanelBase/play_list_panel_with_skip_song_item.h"

class DownloadListPanel;

namespace velk_ui {
class Button;
class CheckBoxButton;
class Control;
class ExtTreeNode;
class ExtTreeView;
class Label;
}  // namespace velk_ui

// The questions asked before removing.
extern const wchar_t kRemoveTasksQuestion[];
extern const wchar_t kRemoveSongsQuestion[];
extern const wchar_t kDeleteFilesQuestion[];

// The hover tools of the running downloads.
class DownloadListPanelWithSkipDownloadingItem {
 public:
  explicit DownloadListPanelWithSkipDownloadingItem(DownloadListPanel* panel);
  virtual ~DownloadListPanelWithSkipDownloadingItem();

  virtual void AttachToRow(velk_ui::ExtTreeNode* row);
  virtual void DetachFromRow(velk_ui::ExtTreeNode* row);
  // Full while the task runs (statuses below 4), clear otherwise.
  void SetToggleState(int status);

  void OnToggleClicked(velk_ui::Control* control);
  void OnDeleteClicked(velk_ui::Control* control);

  velk_ui::CheckBoxButton* toggle() const { return toggle_.get(); }
  velk_ui::Button* delete_button() const { return delete_.get(); }
  velk_ui::Label* name_label() const { return name_.get(); }

 private:
  void MakeControls();

  DownloadListPanel* const panel_;
  // Made on the first hover and kept: they move from row to row, held by
  // the row they stand in.
  std::unique_ptr<velk_ui::CheckBoxButton> toggle_;
  std::unique_ptr<velk_ui::Button> delete_;
  std::unique_ptr<velk_ui::Label> name_;
};

// The right click and keys of the running downloads.
class DownloadListPanelWithDownloadingItemClick {
 public:
  explicit DownloadListPanelWithDownloadingItemClick(DownloadListPanel* panel);
  virtual ~DownloadListPanelWithDownloadingItemClick();

  void AttachToTreeView();
  // |x|, |y| in the view's coordinates.
  void OnRightClick(velk_ui::ExtTreeView* view, int x, int y);
  void OnKeyDown(velk_ui::ExtTreeView* view, int key);
  virtual void OnMenuCommand(int command);
  // False when no row is selected or none has a song.
  bool GetSelectedSongIds(std::vector<long>* ids);
  void ConfirmRemoveTasks(const std::vector<long>& ids);

 private:
  DownloadListPanel* const panel_;
};

// The finished downloads' menu: removal through the download manager.
class DownloadListPanelWithListMenuHandle
    : public PlayListPanelWithListMenuHandle {
 public:
  explicit DownloadListPanelWithListMenuHandle(DownloadListPanel* panel);
  void OnMenuCommand(int command) override;

 private:
  DownloadListPanel* const owner_;
};

class DownloadListPanelWithDownloadedItemClick
    : public PlayListPanelWithItemClick {
 public:
  explicit DownloadListPanelWithDownloadedItemClick(DownloadListPanel* panel);

  void OnItemKeyDown(velk_ui::ExtTreeView* view, unsigned key) override;
  std::shared_ptr<PlayListPanelWithListMenuHandle> GetListMenuHandle() override;
  void ConfirmRemoveSongs();

 private:
  DownloadListPanel* const owner_;
  std::shared_ptr<PlayListPanelWithListMenuHandle> handle_;
};

class DownloadListPanelWithSkipDownloadedItem
    : public PlayListPanelWithSkipSongItem {
 public:
  explicit DownloadListPanelWithSkipDownloadedItem(DownloadListPanel* panel);

  std::shared_ptr<PlayListPanelWithListMenuHandle> GetListMenuHandle() override;

 private:
  DownloadListPanel* const owner_;
  std::shared_ptr<PlayListPanelWithListMenuHandle> handle_;
};

#endif  // APPUI_CONTENTPANEL_DOWNLOAD_ROW_ACTIONS_H_
