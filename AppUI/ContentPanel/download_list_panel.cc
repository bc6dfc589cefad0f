/*
 * Keeps two song lists, finished and running downloads, in step with the download manager and
 * shows the one chosen by the radio buttons. The constructor builds the children, subscribes to
 * the observers and takes over the tasks already loaded. After that, task events add, move or
 * remove rows by song id, and progress events rewrite a running row's status and percent. A task
 * that completes leaves the running list, enters the finished one and is passed on to local music.
 * shown_list() reads the radio buttons at each call, so hovering and the empty-list hint follow
 * the current choice.
 */
#include "AppUI/ContentPanel/download_list_panel.h"

#include <utility>
#include <vector>

#include "AppControl/play_state/play_state_helper.h"
#include "AppUI/ContentPanel/download_row_actions.h"
#include "AppUI/ListPanelBase/list_guid_panel.h"
#include "AppUI/ListPanelBase/play_list_panel_with_playing_item.h"
#include "base/observer_list.h"
#include "common/format_util.h"
#include "core/Config/config_apply.h"
#include "core/Config/config_ex.h"
#include "core/download/download_manager.h"
#include "core/download/download_task.h"
#include "core/playcontrol/play_manager.h"
#include "core/playlist/playlist_manager.h"
#include "core/playlist/playlist_observer_wrapper.h"
#include "core/songcenter/song_item_center.h"
#include "ui_framework/core/windows/window_container.h"
#include "ui_framework/widgets/buttons/radio_box_button.h"
#include "ui_framework/widgets/buttons/radio_group.h"
#include "ui_framework/widgets/tree/ext_tree_view.h"

namespace {

// This and the next value have null entries in the table of StatusText, which shows a speed for
// them instead of a fixed word.
const int kStatusSpeed = 2;
const int kStatusDownloading = 3;
// Songs that finish downloading join local music from the download list.
const long kLocalMusicList = 1;
const long kDownloadSourceType = 3;

std::wstring SpeedText(uint32_t bytes_per_second) {
  return FormatFileSize(bytes_per_second) + L"/s";
}

// A size below 1 counts as not known yet, so 0 shows the unknown text rather than a size of zero.
std::wstring SizeText(const SongItem& song) {
  return song.FileSize < 1 ? std::wstring(DownloadListPanel::kUnknownSize)
                           : FormatFileSize(song.FileSize);
}

// Null without a playlist manager, and the constructor then skips those subscriptions. The plain
// pointer does not keep the wrapper alive.
PlaylistObserverWrapper* Notifier(const SongListServices& services) {
  return services.adapters.lists
             ? services.adapters.lists->GetObserverWrapper().get()
             : nullptr;
}

}  // namespace

const wchar_t DownloadListPanel::kNoDownloadedText[] = L"还没有已下载的歌曲";
const wchar_t DownloadListPanel::kNoDownloadingText[] = L"还没有正在下载的歌曲";
const wchar_t DownloadListPanel::kUnknownSize[] = L"未知大小";
const wchar_t DownloadListPanel::kFailedSuffix[] = L"失败";

DownloadListPanel::Services DownloadListPanel::Services::Program() {
  Services services;
  services.downloads = DownloadManager::GetInstance();
  services.control = DownloadControlPanel::Services::Program();
  services.save_folder = [](const std::wstring& folder) {
    // Stored before the change is announced, so whoever reads the setting on that announcement
    // gets the new folder.
    ConfigEx::GetInstance()->SetString(kConfigDownloadDirectory, folder);
    ConfigApply::GetInstance()->DownloadConfigChanged();
  };
  services.settings_observers =
      &ConfigApply::GetInstance()->download_observers();
  return services;
}

// Status 1 gives the connecting text; 2 and 3 give a speed of zero; failed adds the suffix to
// either. A status outside the range gives an empty string, which SetDownloadingRowStatus takes as
// a reason to leave the row alone. The table needs an entry for each status up to kDownloadPaused.
std::wstring DownloadListPanel::StatusText(int status, bool failed) {
  static const wchar_t* const kTexts[] = {L"等待中...", L"连接中...", nullptr,
                                          nullptr,      L"暂停中...", L"暂停"};
  if (status < 0 || status > kDownloadPaused)
    return std::wstring();
  std::wstring text = kTexts[status] ? kTexts[status] : SpeedText(0);
  if (failed)
    text += kFailedSuffix;
  return text;
}

DownloadListPanel::DownloadListPanel()
    : DownloadListPanel(SongListServices::Program(), Services::Program()) {}

// The order matters. Selecting a radio button runs OnStatusRadioSelected, which uses both lists,
// the click behaviours, the control row and the hint, so the selection comes after all of them are
// made.
DownloadListPanel::DownloadListPanel(SongListServices songs, Services services)
    : PlayListPanelBase(std::move(songs)),
      download_services_(std::move(services)) {
  set_element_name("DownloadListPanel");
  set_no_focus(true);
  downloading_ = AddChild(
      std::make_unique<DownloadTreeList>(DownloadTreeList::kDownloading));
  downloaded_ = AddChild(
      std::make_unique<DownloadTreeList>(DownloadTreeList::kDownloaded));
  downloaded_tools_ =
      std::make_unique<DownloadListPanelWithSkipDownloadedItem>(this);
  downloaded_click_ =
      std::make_unique<DownloadListPanelWithDownloadedItemClick>(this);
  downloading_tools_ =
      std::make_unique<DownloadListPanelWithSkipDownloadingItem>(this);
  downloading_click_ =
      std::make_unique<DownloadListPanelWithDownloadingItemClick>(this);
  BindList(downloaded_);
  BindList(downloading_);
  control_ = AddChild(
      std::make_unique<DownloadControlPanel>(this, download_services_.control));
  control_->set_element_name("DownloadControlPanel");
  // These two act on running downloads, so they stay hidden until OnStatusRadioSelected shows them
  // with that list.
  control_->download_all_button()->SetVisible(false);
  control_->pause_all_button()->SetVisible(false);
  guide_ = AddChild(std::make_unique<ListGuidPanel>());
  guide_->SetText(kNoDownloadedText);
  playing_ = std::make_unique<GeneralPlayListPanelWithPlayingItem>(this);

  // The parameter named services hides the method of that name, hence this->. A service that is
  // null just leaves its events unobserved.
  if (PlayManager* player = this->services().adapters.player)
    observed_play_.Add(&player->observers);
  if (DownloadManager* downloads = download_services_.downloads) {
    observed_tasks_.Add(downloads,
                        &DownloadManager::AddDownloadTaskChangedObserver,
                        &DownloadManager::RemoveDownloadTaskChangedObserver);
    observed_progress_.Add(downloads,
                           &DownloadManager::AddDownloadProgressObserver,
                           &DownloadManager::RemoveDownloadProgressObserver);
    // The content area makes the panel when it is first shown, long after
    // the manager reported its loaded tasks: take them now (a later report
    // adds no second row).
    OnDownloadTaskLoaded();
  }
  if (PlaylistObserverWrapper* notifier = Notifier(this->services())) {
    observed_song_items_.Add(&notifier->song_item_observers());
    observed_song_info_.Add(&notifier->song_info_observers());
  }
  // While neither radio button is selected, shown_list() is null and UpdateHint returns at once,
  // so rows loaded above don't touch the hint. This choice gives the panel its first visible list.
  if (!control_->downloaded_radio()->selected())
    control_->downloaded_radio()->SetSelected(true, true);
  if (download_services_.settings_observers) {
    // The observer is the control row, not this panel, so the object can be made only once
    // control_ exists.
    observed_settings_.emplace(control_);
    observed_settings_->Add(download_services_.settings_observers);
  }
  // Replaces the prefixed text set by the control row's constructor with the folder alone.
  control_->OnConfigChanged();
}

DownloadListPanel::~DownloadListPanel() {
  // The container deletes the lists after the behaviours below are gone:
  // nothing they hold may call into those.
  for (DownloadTreeList* list : {downloaded_, downloading_})
    ReleaseTreeHandlers(list->tree());
}

// Both trees share the same handlers. Hover and leave don't say which tree they come from, so
// those handlers ask shown_list().
void DownloadListPanel::BindList(DownloadTreeList* list) {
  velk_ui::ExtTreeView* tree = list->tree();
  tree->SetDoubleClickHandler([this](velk_ui::ExtTreeView* view, int x, int y) {
    OnListDoubleClick(view, x, y);
  });
  tree->SetNodeHoverHandler(
      [this](velk_ui::ExtTreeNode* node) { OnNodeHover(node); });
  tree->SetNodeLeaveHandler(
      [this](velk_ui::ExtTreeNode* node) { OnNodeLeave(node); });
}

// Null while the constructor has not yet set control_, and also when neither radio button is
// selected. Callers must expect that.
DownloadTreeList* DownloadListPanel::shown_list() const {
  if (!control_)
    return nullptr;
  if (control_->downloaded_radio()->selected())
    return downloaded_;
  if (control_->downloading_radio()->selected())
    return downloading_;
  return nullptr;
}

long DownloadListPanel::GetListId() const {
  return kDownloadListId;
}

velk_ui::ExtTreeView* DownloadListPanel::GetTreeView() const {
  DownloadTreeList* list = shown_list();
  if (!list)
    return nullptr;
  return list->tree();
}

// Appends to ids without clearing it and skips nodes that are not download rows, so the result can
// be shorter than the input. The third argument is left untouched.
NodeToIdConverter DownloadListPanel::GetNodeToIdConverter() {
  return [](const NodeVector& nodes, std::vector<long>* ids, long*) {
    for (velk_ui::ExtTreeNode* node : nodes) {
      if (auto* row = dynamic_cast<DownloadListTreeNode*>(node))
        ids->push_back(row->song_id());
    }
  };
}

IdToNodeConverter DownloadListPanel::GetIdToNodeConverter() {
  // Bound to the finished list whichever radio button is selected; ids without a row there are
  // dropped.
  DownloadTreeList* list = downloaded_;
  return [list](const std::vector<long>& ids, NodeVector* nodes) {
    for (long id : ids) {
      if (DownloadListTreeNode* row = list->FindRow(id))
        nodes->push_back(row);
    }
  };
}

// With no list shown, neither branch runs.
void DownloadListPanel::OnNodeHover(velk_ui::ExtTreeNode* node) {
  DownloadTreeList* list = shown_list();
  if (list == downloaded_)
    downloaded_tools_->ShowSkipControls(node);
  else if (list == downloading_)
    downloading_tools_->AttachToRow(node);
}

void DownloadListPanel::OnNodeLeave(velk_ui::ExtTreeNode* node) {
  DownloadTreeList* list = shown_list();
  if (list == downloaded_)
    downloaded_tools_->RemoveSkipControls(node);
  else if (list == downloading_)
    downloading_tools_->DetachFromRow(node);
}

void DownloadListPanel::OnStatusRadioSelected(velk_ui::RadioBoxButton* button) {
  // A selection reported while the constructor is still building is ignored: control_ is set only
  // after the control row is complete.
  if (!downloaded_ || !downloading_ || !control_)
    return;
  // Everything is hidden first and the chosen part shown afterwards, so two lists are not visible
  // together. An unknown button leaves it all hidden.
  downloaded_->SetVisible(false);
  downloading_->SetVisible(false);
  control_->download_all_button()->SetVisible(false);
  control_->pause_all_button()->SetVisible(false);
  DownloadTreeList* shown = nullptr;
  const wchar_t* hint = nullptr;
  if (button == control_->downloaded_radio()) {
    downloaded_click_->AttachToTreeView();
    shown = downloaded_;
    hint = kNoDownloadedText;
  } else if (button == control_->downloading_radio()) {
    downloading_click_->AttachToTreeView();
    control_->download_all_button()->SetVisible(true);
    control_->pause_all_button()->SetVisible(true);
    shown = downloading_;
    hint = kNoDownloadingText;
  } else {
    return;
  }
  shown->SetVisible(true);
  // Has an effect only if the radio button already reads as selected, because UpdateHint compares
  // the list with shown_list().
  UpdateHint(shown, hint);
  Invalidate(nullptr);
}

// Both lists share one hint, so a change in the hidden list must not touch it. When the last
// running row goes while the finished list is shown, nothing changes here; the next radio
// selection checks the row count again.
void DownloadListPanel::UpdateHint(DownloadTreeList* list,
                                   const wchar_t* text) {
  if (list != shown_list())
    return;
  if (list->row_count() == 0) {
    guide_->SetText(text);
    guide_->SetVisible(true);
  } else {
    guide_->SetVisible(false);
  }
}

// Needs a download manager. The constructor calls it only after checking for one.
void DownloadListPanel::OnDownloadTaskLoaded() {
  DownloadManager* downloads = download_services_.downloads;
  std::shared_ptr<Iterator<DownloadTask>> tasks =
      downloads->GetDownloadTaskIterator();
  for (tasks->First(); !tasks->IsDone(); tasks->Next())
    AddTaskRow(tasks->CurrentItem());
}

void DownloadListPanel::AddTaskRowById(long song_id) {
  if (DownloadTaskPtr task =
          download_services_.downloads->FindDownloadTask(song_id)) {
    AddTaskRow(task);
  }
}

// Serves new tasks, repeated reports and finished ones alike: it picks the list by IsComplete and
// writes the cells again each time. A null task, or a song the song center can't supply, changes
// nothing.
void DownloadListPanel::AddTaskRow(const DownloadTaskPtr& task) {
  SongItem song;
  if (!task || !services().adapters.songs->GetSongItemCopy(task->SongId, &song))
    return;
  const bool finished = task->IsComplete();
  DownloadTreeList* list = finished ? downloaded_ : downloading_;
  // A song stands in one list only: a task reported finished meanwhile
  // leaves the running list.
  DownloadTreeList* other = finished ? downloading_ : downloaded_;
  if (other->FindRow(task->SongId)) {
    other->RemoveRow(task->SongId);
    // The list that lost the row may be the visible one and may now be empty.
    UpdateHint(other, finished ? kNoDownloadingText : kNoDownloadedText);
  }
  bool made = false;
  DownloadListTreeNode* row = list->AddRow(task->SongId, &made);
  if (!row)
    return;
  row->SetLikeClickHandler(
      [this](velk_ui::Control* control) { OnLikeCheckClicked(control); });
  row->SetLiked(IsSongInFavourites(services(), row->song_id()));
  // Rows count from 0 and the column from 1, so the first row shows 1.
  list->SetCellText(row, DownloadTreeList::kNumberColumn,
                    std::to_wstring(row->index() + 1));
  list->SetCellText(row, DownloadTreeList::kTitleColumn, song.Title);
  list->SetCellText(row, DownloadTreeList::kSingerColumn, song.Singer);
  list->SetCellText(row, DownloadTreeList::kSizeColumn, SizeText(song));
  if (finished) {
    // The length is the span between start and end in milliseconds: 30000 to 215000 leaves 185000,
    // which is 3 minutes 5 seconds.
    list->SetCellText(row, DownloadTreeList::kDurationColumn,
                      MillisecondsToTimeText(song.EndTime - song.StartTime));
    UpdateHint(list, kNoDownloadedText);
    // The song may already be playing when its row appears. No new play event would come for it,
    // so the mark is taken from the player's current state.
    PlayManager* player = services().adapters.player;
    if (player && player->GetPlayingSong() == row->song_id())
      playing_->SetPlayingItem(row->song_id(), player->GetPlayState());
  } else {
    // A running row starts with the paused text and the percent reached so far; the next status or
    // progress event replaces them.
    SetDownloadingRowStatus(kDownloadPaused, row->song_id(), false);
    static_cast<DownloadingListTreeNode*>(row)->SetProgress(
        static_cast<int>(task->Percent()));
    UpdateHint(list, kNoDownloadingText);
  }
}

void DownloadListPanel::SetDownloadingRowStatus(int status,
                                                long song_id,
                                                bool failed) {
  // FindRow may return null, which the cast keeps as null. The cast relies on the running list
  // holding only DownloadingListTreeNode rows.
  auto* row =
      static_cast<DownloadingListTreeNode*>(downloading_->FindRow(song_id));
  if (!row)
    return;
  DownloadTaskPtr task =
      download_services_.downloads->FindDownloadTask(song_id);
  // A late status for a task that is gone or complete must not alter the row.
  if (!task || task->IsComplete())
    return;
  const std::wstring text = StatusText(status, failed);
  if (text.empty())
    return;  // Not a status a task has.
  row->SetStatusText(text);
  // The button follows the task's own state, not the status passed in. The two can differ, as when
  // DownloadBegin asks for the speed text.
  downloading_tools_->SetToggleState(task->State);
}

// The event gives only an id, so both lists are tried. Both hints are checked too, but only the
// visible list's call has an effect.
void DownloadListPanel::RemoveTaskRow(long song_id) {
  downloaded_->RemoveRow(song_id);
  downloading_->RemoveRow(song_id);
  UpdateHint(downloaded_, kNoDownloadedText);
  UpdateHint(downloading_, kNoDownloadingText);
}

void DownloadListPanel::OnDownloadTaskAdded(OperationStep step, long song_id) {
  // Only the step for a single item carries a song to act on; other steps are ignored.
  if (step == kOperationItem)
    AddTaskRowById(song_id);
}

void DownloadListPanel::OnDownloadTaskDeleted(OperationStep step,
                                              long song_id) {
  if (step == kOperationItem)
    RemoveTaskRow(song_id);
}

void DownloadListPanel::OnDownloadTaskStatusChanged(long song_id,
                                                    DownloadStatus status) {
  SetDownloadingRowStatus(status, song_id, false);
}

void DownloadListPanel::DownloadBegin(DownloadTaskPtr task) {
  DownloadListTreeNode* row = downloading_->FindRow(task->SongId);
  SongItem song;
  if (!row ||
      !services().adapters.songs->GetSongItemCopy(task->SongId, &song)) {
    return;
  }
  // The size is read from the song center again, as it may have been unknown when the row was
  // made.
  downloading_->SetCellText(row, DownloadTreeList::kSizeColumn,
                            FormatFileSize(song.FileSize));
  SetDownloadingRowStatus(kStatusSpeed, task->SongId, false);
}

void DownloadListPanel::DownloadProgress(DownloadTaskPtr task, int percent) {
  auto* row = static_cast<DownloadingListTreeNode*>(
      downloading_->FindRow(task->SongId));
  if (!row)
    return;
  // A speed counts only while the task is downloading and has speed data. A report that arrives
  // after a stop shows zero instead of the last speed, but its percent is still written.
  const uint32_t speed = task->State == kStatusDownloading && task->SpeedInfo
                             ? task->SpeedInfo->speed
                             : 0;
  row->SetStatusText(SpeedText(speed));
  row->SetProgress(percent);
}

// The end of a transfer is not always a finished song. An incomplete task keeps its running row
// with the paused text, plus the failure suffix when the result is kDownloadFailed. A complete one
// moves to the finished list.
void DownloadListPanel::DownloadEnd(DownloadTaskPtr task,
                                    DownloadResult result) {
  const long song_id = task->SongId;
  if (!task->IsComplete()) {
    SetDownloadingRowStatus(kDownloadPaused, song_id,
                            result == kDownloadFailed);
    // The last progress report may be older than the bytes the transfer
    // kept: the row shows where the task stopped.
    if (auto* row = static_cast<DownloadingListTreeNode*>(
            downloading_->FindRow(song_id))) {
      row->SetProgress(static_cast<int>(task->Percent()));
    }
    return;
  }
  // A second report finds the song only in the finished list and stops here, so it is not added to
  // local music twice.
  if (!downloading_->FindRow(song_id) && downloaded_->FindRow(song_id))
    return;  // Told already.
  downloading_->RemoveRow(song_id);
  UpdateHint(downloading_, kNoDownloadingText);
  // The task is complete by now, so this puts the row into the finished list.
  AddTaskRow(task);
  if (services().add_to_playlist) {
    services().add_to_playlist({song_id},
                               SongSource{GetListId(), kDownloadSourceType},
                               kLocalMusicList);
  }
}

// The id may belong to either list or to neither, as favourites hold songs that were not
// downloaded here.
void DownloadListPanel::SetFavouriteMark(long song_id, bool liked) {
  for (DownloadTreeList* list : {downloaded_, downloading_}) {
    if (DownloadListTreeNode* row = list->FindRow(song_id))
      row->SetLiked(liked);
  }
}

// Loading counts as adding, so rows made before the favourites were loaded still get their mark.
void DownloadListPanel::OnSongItemLoaded(long list_id,
                                         long song_id,
                                         OperationStep step) {
  OnSongItemAdded(list_id, song_id, step);
}

void DownloadListPanel::OnSongItemAdded(long list_id,
                                        long song_id,
                                        OperationStep step) {
  if (list_id == kFavouritesListId && step == kOperationItem)
    SetFavouriteMark(song_id, true);
}

void DownloadListPanel::OnSongItemDeleted(long list_id,
                                          long song_id,
                                          OperationStep step) {
  if (list_id == kFavouritesListId && step == kOperationItem)
    SetFavouriteMark(song_id, false);
}

void DownloadListPanel::SetAnimating(bool animating) {
  playing_->SetAnimating(animating);
}

// Marks the new song as opening; the animation waits for OnPlaying.
void DownloadListPanel::OnWillPlaySongChanged(long new_song_id, long) {
  playing_->SetPlayingItem(new_song_id, kPlayStateOpening);
}

void DownloadListPanel::OnPlaying(long) {
  downloaded_tools_->RefreshControls();
  SetAnimating(true);
}

void DownloadListPanel::OnPaused(long) {
  downloaded_tools_->RefreshControls();
  SetAnimating(false);
}

// Stopping and finishing are treated like a pause: the animation ends, but the playing mark is not
// cleared here.
void DownloadListPanel::OnStopped(long song_id) {
  OnPaused(song_id);
}

void DownloadListPanel::OnFinished(long song_id) {
  OnPaused(song_id);
}

void DownloadListPanel::OnSongItemUpdated(long song_id, SongUpdateField field) {
  // Only the current song's mark cares, and the song is copied from the
  // song center: an import changes every new song's field.
  PlayStateHelper* state = services().state;
  // The field is a set of bits, so an update of several fields passes as long as the playable bit
  // is among them.
  if (!(field & kSongFieldPlayable) || !state || state->song_id() != song_id)
    return;
  SongItem song;
  // Only a song that can no longer be played matters here; one that becomes playable does not
  // start the animation.
  if (services().adapters.songs->GetSongItemCopy(song_id, &song) &&
      !song.Playable) {
    SetAnimating(false);
  }
}

void DownloadListPanel::OnDownloadAllClicked(velk_ui::Control*) {
  download_services_.downloads->StartAll();
}

void DownloadListPanel::OnPauseAllClicked(velk_ui::Control*) {
  download_services_.downloads->StopAll();
}

void DownloadListPanel::OnChangeDirectoryClicked(velk_ui::Control* sender) {
  if (!services().choose_folder)
    return;
  std::wstring folder = services().choose_folder(GetWindowContainer());
  if (folder.empty())
    return;
  // The saved folder ends in a slash: "D:/Music" becomes "D:/Music/", while "D:/" stays as it is.
  // back() needs a text that is not empty, which the check above ensures.
  if (folder.back() != L'/')
    folder += L'/';
  // Saved through the settings, so the download manager follows at once
  // (it kept the old folder until the next start when only the file
  // changed).
  if (download_services_.save_folder)
    download_services_.save_folder(folder);
  // Reads the folder back from the settings, so it must come after the save.
  control_->UpdateDirectoryLabel();
}

// Pauses or resumes the running download under the pointer. The point goes from window to screen
// to view coordinates, since the hit test needs the height within the view: with the view's top
// 100 below the window's, y = 130 becomes 30.
void DownloadListPanel::OnListDoubleClick(velk_ui::ExtTreeView* view,
                                          int x,
                                          int y) {
  velk_ui::WindowContainer* window = view->GetWindowContainer();
  if (!window || !window->GetHwnd())
    return;
  POINT point = {x, y};
  ::ClientToScreen(window->GetHwnd(), &point);
  view->ScreenToClient(&point);
  // Both trees call this handler; a row of another type, or no row at all, gives null and the
  // click does nothing.
  auto* row = dynamic_cast<DownloadingListTreeNode*>(
      view->HitTestRow(point.y, false, nullptr, nullptr));
  if (!row)
    return;
  DownloadManager* downloads = download_services_.downloads;
  DownloadTaskPtr task = downloads->FindDownloadTask(row->song_id());
  if (!task)
    return;
  // Only a paused task is started. Any other state, waiting and connecting included, is stopped.
  if (task->State == kDownloadPaused)
    downloads->Start(row->song_id());
  else
    downloads->Stop(row->song_id());
}
