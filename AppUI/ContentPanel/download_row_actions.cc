/*
 * Turns mouse, key and menu actions on download rows into calls on the download manager that the
 * panel supplies. The hover tools are one set of controls moved from row to row, so a click finds
 * its song through the row the control stands in at that moment. Menu commands and the Delete key
 * work on the selection instead: the selected nodes are converted to song ids, the user is asked
 * before a removal, and the id list goes to the manager.
 */
#include "AppUI/ContentPanel/download_row_actions.h"

#include "AppControl/menu/general_playlist_menu.h"
#include "AppUI/ContentPanel/download_list_panel.h"
#include "AppUI/ListPanelBase/row_cell_controls.h"
#include "AppUI/ListPanelBase/song_list_colors.h"
#include "core/download/download_manager.h"
#include "core/download/download_task.h"
#include "ui_framework/core/windows/window_container.h"
#include "ui_framework/widgets/buttons/button.h"
#include "ui_framework/widgets/buttons/check_box_button.h"
#include "ui_framework/widgets/label/label.h"
#include "ui_framework/widgets/tree/ext_tree_view.h"

const wchar_t kRemoveTasksQuestion[] = L"确定要从列表删除下载任务？";
const wchar_t kRemoveSongsQuestion[] = L"确定要从列表删除歌曲？";
const wchar_t kDeleteFilesQuestion[] =
    L"确定要从磁盘删除歌曲文件\r\n（不可恢复）？";

namespace {

const int kTitleColumn = 1;
const int kDeleteKey = 0x2E;
// Callers compare only against this value, so whatever else the question returns counts as
// consent.
const int kCancelled = 2;
// Offered together for a multiple selection, whose tasks may be in different states, so both start
// and pause are there.
const int kMenuBits[] = {GeneralPlaylistMenu::kStartBit,
                         GeneralPlaylistMenu::kPauseBit,
                         GeneralPlaylistMenu::kRemoveFromListBit};

// Splits at the same point as SetToggleState: state 3 gives a full box and a click that stops,
// state 4 a clear box and a click that starts. The two tests must change together. The task must
// not be null; callers check it first.
bool Running(const DownloadTaskPtr& task) {
  return task->State < 4;
}

// The download row a control stands in, or null.
DownloadListTreeNode* DownloadRowOf(velk_ui::Control* control) {
  return dynamic_cast<DownloadListTreeNode*>(RowOf(control));
}

// 2 (cancel) when nobody can be asked.
int Ask(DownloadListPanel* panel, const wchar_t* question) {
  const SongListServices& services = panel->services();
  return services.ask ? services.ask(question) : kCancelled;
}

template <typename T>
std::unique_ptr<T> MakeRowTool(const char* name) {
  auto control = std::make_unique<T>();
  control->set_element_name(name);
  control->set_no_focus(true);
  return control;
}

}  // namespace

DownloadListPanelWithSkipDownloadingItem::
    DownloadListPanelWithSkipDownloadingItem(DownloadListPanel* panel)
    : panel_(panel) {}

DownloadListPanelWithSkipDownloadingItem::
    ~DownloadListPanelWithSkipDownloadingItem() {
  // This object owns the controls while the row still refers to them, so they leave the row before
  // they are freed. Asking name_ alone is enough, since AttachToRow puts all three in the same
  // row.
  if (name_)
    DetachFromRow(RowOf(name_.get()));
}

void DownloadListPanelWithSkipDownloadingItem::MakeControls() {
  // name_ is made last, so once it is set the other two exist as well.
  if (name_)
    return;
  toggle_ = MakeRowTool<velk_ui::CheckBoxButton>("SkipButton_Download");
  // The box must not flip by itself on a click: its look follows the task's state, which arrives
  // through SetToggleState.
  toggle_->set_toggle_on_click(false);
  toggle_->SetClickHandler(
      [this](velk_ui::Control* control) { OnToggleClicked(control); });
  delete_ = MakeRowTool<velk_ui::Button>("SkipButton_Delete");
  delete_->SetClickHandler(
      [this](velk_ui::Control* control) { OnDeleteClicked(control); });
  name_ = std::make_unique<velk_ui::Label>(nullptr);
  name_->set_element_name("SkipLabel_SongName");
  name_->set_no_focus(true);
  name_->SetMouseTransparent(true);
  name_->set_horizontal_alignment(0);
  name_->set_text_color(0xFF898989);
}

void DownloadListPanelWithSkipDownloadingItem::AttachToRow(
    velk_ui::ExtTreeNode* row) {
  // The single set of tools can stand in one row only, so it leaves the old row first. This comes
  // before the null test, so attaching to null simply detaches.
  if (name_ && RowOf(name_.get()))
    DetachFromRow(RowOf(name_.get()));
  if (!row)
    return;
  MakeControls();
  name_->SetText(row->column_text(kTitleColumn));
  PlaceInTitleCell(row, name_.get(), false);
  PlaceInTitleCell(row, toggle_.get(), false);
  PlaceInTitleCell(row, delete_.get(), false);
  auto* download_row = dynamic_cast<DownloadListTreeNode*>(row);
  if (!download_row || download_row->song_id() == -1)
    return;
  // The box may still show the state of the last row's task, so it is set again here: state 2
  // makes it full, state 5 clear.
  if (DownloadTaskPtr task =
          panel_->downloads()->FindDownloadTask(download_row->song_id())) {
    SetToggleState(task->State);
  }
}

void DownloadListPanelWithSkipDownloadingItem::DetachFromRow(
    velk_ui::ExtTreeNode* row) {
  if (!row)
    return;
  // The casts give the braced list one element type, without which the loop would not compile.
  for (velk_ui::Control* control :
       {static_cast<velk_ui::Control*>(name_.get()),
        static_cast<velk_ui::Control*>(delete_.get()),
        static_cast<velk_ui::Control*>(toggle_.get())}) {
    // Tools that have already moved to another row stay there, so a late detach for the old row
    // does no harm. Before the first hover all three are null and are skipped.
    if (control && control->parent() == row)
      TakeOutOfRow(control);
  }
}

void DownloadListPanelWithSkipDownloadingItem::SetToggleState(int status) {
  if (!toggle_)
    return;
  const int look = status > 3 ? velk_ui::CheckBoxButton::kClear
                              : velk_ui::CheckBoxButton::kFull;
  // Repeated status reports repaint only when the look changes: 1 to 2 stays full and does
  // nothing, 3 to 4 clears the box and repaints it.
  if (toggle_->check_state() != look) {
    toggle_->SetCheckState(look);
    toggle_->Invalidate(nullptr);
  }
}

void DownloadListPanelWithSkipDownloadingItem::OnToggleClicked(
    velk_ui::Control* control) {
  DownloadListTreeNode* row = DownloadRowOf(control);
  if (!row)
    return;
  DownloadManager* downloads = panel_->downloads();
  // The choice rests on the task's state at the time of the click, not on what the box shows.
  DownloadTaskPtr task = downloads->FindDownloadTask(row->song_id());
  if (!task)
    return;
  if (Running(task))
    downloads->Stop(row->song_id());
  else
    downloads->Start(row->song_id());
}

// Removes at once, without the question that the menu and the Delete key put first.
void DownloadListPanelWithSkipDownloadingItem::OnDeleteClicked(
    velk_ui::Control* control) {
  DownloadListTreeNode* row = DownloadRowOf(control);
  if (row)
    panel_->downloads()->DeleteDownloadSong(row->song_id(), false);
}

DownloadListPanelWithDownloadingItemClick::
    DownloadListPanelWithDownloadingItemClick(DownloadListPanel* panel)
    : panel_(panel) {}

DownloadListPanelWithDownloadingItemClick::
    ~DownloadListPanelWithDownloadingItemClick() = default;

void DownloadListPanelWithDownloadingItemClick::AttachToTreeView() {
  // The panel must have its tree by now, otherwise no handler is set. The handlers hold this
  // object's address, so it must live as long as the tree can report clicks or keys.
  velk_ui::ExtTreeView* tree = panel_->GetTreeView();
  if (!tree)
    return;
  tree->SetRightClickHandler([this](velk_ui::ExtTreeView* view, int x, int y) {
    OnRightClick(view, x, y);
  });
  tree->SetKeyDownHandler(
      [this](velk_ui::ExtTreeView* view, int key) { OnKeyDown(view, key); });
}

void DownloadListPanelWithDownloadingItemClick::OnRightClick(
    velk_ui::ExtTreeView* view,
    int x,
    int y) {
  auto* row = dynamic_cast<DownloadListTreeNode*>(
      view->HitTestRow(y, false, nullptr, nullptr));
  if (!row)
    return;
  NodeVector selected;
  view->GetSelectedNodes(&selected);
  // With no row or one row selected, the clicked row becomes the selection, because OnMenuCommand
  // later acts on the selection and not on the clicked row. A larger selection is left as it is.
  if (selected.size() <= 1) {
    view->DeselectAllExcept(row, true);
    view->SetNodeSelected(row, true);
  }
  int shown = 0;
  if (selected.size() > 1) {
    for (int bit : kMenuBits)
      shown |= bit;
  } else {
    // A single row gets only the action that fits its task: state 2 offers pause and remove, state
    // 5 start and remove. Without a task no menu appears.
    DownloadTaskPtr task =
        panel_->downloads()->FindDownloadTask(row->song_id());
    if (!task)
      return;
    shown = (Running(task) ? GeneralPlaylistMenu::kPauseBit
                           : GeneralPlaylistMenu::kStartBit) |
            GeneralPlaylistMenu::kRemoveFromListBit;
  }
  const SongListServices& services = panel_->services();
  // The menu is a local and ends with this call, so show_menu_at has to be done with it when it
  // returns.
  GeneralPlaylistMenu menu(kDownloadListId, shown, 0, services.menu_sources);
  menu.SetCommandHandler([this](int command) { OnMenuCommand(command); });
  POINT screen = {x, y};
  view->ClientToScreen(&screen);
  if (services.show_menu_at)
    services.show_menu_at(&menu, view->GetWindowContainer(), screen);
}

void DownloadListPanelWithDownloadingItemClick::OnKeyDown(
    velk_ui::ExtTreeView* view,
    int key) {
  std::vector<long> ids;
  if (key == kDeleteKey && GetSelectedSongIds(&ids))
    ConfirmRemoveTasks(ids);
}

void DownloadListPanelWithDownloadingItemClick::OnMenuCommand(int command) {
  // The ids are collected when the command arrives, not when the menu opens.
  std::vector<long> ids;
  if (!GetSelectedSongIds(&ids))
    return;
  DownloadManager* downloads = panel_->downloads();
  switch (command) {
    case PlayListPanelWithListMenuHandle::kStart:
      // Start and Stop go out for each selected id without a look at its state, so in a mixed
      // selection the manager also hears about tasks that are already running or stopped.
      for (long id : ids)
        downloads->Start(id);
      break;
    case PlayListPanelWithListMenuHandle::kPause:
      for (long id : ids)
        downloads->Stop(id);
      break;
    case PlayListPanelWithListMenuHandle::kDeleteFromList:
      ConfirmRemoveTasks(ids);
      break;
  }
}

bool DownloadListPanelWithDownloadingItemClick::GetSelectedSongIds(
    std::vector<long>* ids) {
  velk_ui::ExtTreeView* tree = panel_->GetTreeView();
  if (!tree)
    return false;
  NodeVector selected;
  tree->GetSelectedNodes(&selected);
  if (selected.empty())
    return false;
  ConvertNodesToIds(selected, ids, panel_->GetNodeToIdConverter());
  return !ids->empty();
}

void DownloadListPanelWithDownloadingItemClick::ConfirmRemoveTasks(
    const std::vector<long>& ids) {
  // One question covers the whole list. Without an ask service the answer is 2, so nothing is
  // removed.
  if (Ask(panel_, kRemoveTasksQuestion) != kCancelled)
    panel_->downloads()->DeleteDownloadSongList(ids, false);
}

DownloadListPanelWithListMenuHandle::DownloadListPanelWithListMenuHandle(
    DownloadListPanel* panel)
    : PlayListPanelWithListMenuHandle(panel), owner_(panel) {}

void DownloadListPanelWithListMenuHandle::OnMenuCommand(int command) {
  // Only the two removals are handled here, since they must go through the download manager; other
  // commands keep the base behaviour.
  if (command != kDeleteFromList && command != kDeleteFromDisk) {
    PlayListPanelWithListMenuHandle::OnMenuCommand(command);
    return;
  }
  velk_ui::ExtTreeView* tree = owner_->GetTreeView();
  if (!tree)
    return;
  NodeVector selected;
  tree->GetSelectedNodes(&selected);
  if (selected.empty())
    return;
  std::vector<long> ids;
  ConvertNodesToIds(selected, &ids, owner_->GetNodeToIdConverter());
  // Selected rows that yield no song id are left to the base class, while an empty selection has
  // already ended the command above.
  if (ids.empty()) {
    PlayListPanelWithListMenuHandle::OnMenuCommand(command);
    return;
  }
  // One flag picks both the question and the manager's argument, so the user agrees to exactly
  // what is then requested.
  const bool from_disk = command == kDeleteFromDisk;
  if (Ask(owner_, from_disk ? kDeleteFilesQuestion : kRemoveSongsQuestion) !=
      kCancelled) {
    owner_->downloads()->DeleteDownloadSongList(ids, from_disk);
  }
}

DownloadListPanelWithDownloadedItemClick::
    DownloadListPanelWithDownloadedItemClick(DownloadListPanel* panel)
    : PlayListPanelWithItemClick(panel), owner_(panel) {}

void DownloadListPanelWithDownloadedItemClick::OnItemKeyDown(
    velk_ui::ExtTreeView* view,
    unsigned key) {
  // In the finished list this key removes songs from the list only; deleting files is reached
  // through the menu command.
  if (key == kDeleteKey) {
    ConfirmRemoveSongs();
    return;
  }
  PlayListPanelWithItemClick::OnItemKeyDown(view, key);
}

std::shared_ptr<PlayListPanelWithListMenuHandle>
DownloadListPanelWithDownloadedItemClick::GetListMenuHandle() {
  // Made on the first request and then shared with the callers, so each later call returns the
  // same handle.
  if (!handle_)
    handle_ = std::make_shared<DownloadListPanelWithListMenuHandle>(owner_);
  return handle_;
}

void DownloadListPanelWithDownloadedItemClick::ConfirmRemoveSongs() {
  velk_ui::ExtTreeView* tree = owner_->GetTreeView();
  if (!tree)
    return;
  NodeVector selected;
  tree->GetSelectedNodes(&selected);
  std::vector<long> ids;
  ConvertNodesToIds(selected, &ids, owner_->GetNodeToIdConverter());
  if (ids.empty())
    return;
  if (Ask(owner_, kRemoveSongsQuestion) != kCancelled)
    owner_->downloads()->DeleteDownloadSongList(ids, false);
}

DownloadListPanelWithSkipDownloadedItem::
    DownloadListPanelWithSkipDownloadedItem(DownloadListPanel* panel)
    : PlayListPanelWithSkipSongItem(panel), owner_(panel) {}

std::shared_ptr<PlayListPanelWithListMenuHandle>
DownloadListPanelWithSkipDownloadedItem::GetListMenuHandle() {
  // A separate instance from the one in DownloadListPanelWithDownloadedItemClick; both act on the
  // same panel's selection.
  if (!handle_)
    handle_ = std::make_shared<DownloadListPanelWithListMenuHandle>(owner_);
  return handle_;
}
