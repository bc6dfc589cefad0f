#include "AppUI/Form/scan_driver_form.h"

#include "AppUI/Form/check_and_scan_local_file_callback.h"
#include "AppUI/Form/common_form_panel_base.h"
#include "common/log_output.h"
#include "core/playlist/playlist_manager.h"
#include "core/songcenter/song_item_center.h"
#include "ui_framework/widgets/buttons/button.h"
#include "ui_framework/widgets/image/animate_image.h"
#include "ui_framework/widgets/label/label.h"

namespace {

const qirvo::LogPosition kDestroyed = {3, L"ScanDriverForm", 57};
const qirvo::LogPosition kClosed = {3, L"ScanDriverForm", 245};

// Left alignment of the labels and the message line.
constexpr int kLeft = 0;

}  // namespace

const wchar_t ScanDriverForm::kTitle[] = L"自动扫描歌曲文件";
const wchar_t ScanDriverForm::kChecking[] = L"正在更新条目...";
const wchar_t ScanDriverForm::kChecked[] = L"更新条目完成";
const wchar_t ScanDriverForm::kScanning[] = L"正在扫描...";
const wchar_t ScanDriverForm::kScanned[] = L"扫描完成";
const wchar_t ScanDriverForm::kCancelling[] = L"正在取消扫描";
const wchar_t ScanDriverForm::kFolderPrefix[] = L"扫描目录：";

// static
ScanDriverForm::Services ScanDriverForm::Services::Program() {
  Services services;
  services.files = LocalMusicFileTool::GetInstance();
  services.lists = PlaylistManager::GetInstance();
  services.songs = SongItemCenter::GetInstance();
  return services;
}

ScanDriverForm::ScanDriverForm(std::vector<long>* missing,
                               std::vector<std::wstring>* found)
    : ScanDriverForm(missing, found, Services::Program()) {}

ScanDriverForm::ScanDriverForm(std::vector<long>* missing,
                               std::vector<std::wstring>* found,
                               Services services)
    : services_(services),
      missing_(missing),
      found_(found),
      end_event_(true, false) {
  set_element_name("ScanDriverForm");
  DisableMaximize();
  auto panel = std::make_unique<CommonFormPanelBase>();
  panel->set_element_name("ScanDriverFormPanel");
  panel_ = AddChild(std::move(panel));
  panel_->SetTitle(kTitle);
  auto animation = std::make_unique<velk_ui::AnimateImage>();
  animation->set_element_name("ScanDriverImage");
  animation_ = panel_->AddChild(std::move(animation));
  panel_->GetMessageLabel()->set_horizontal_alignment(kLeft);
  auto count = std::make_unique<velk_ui::Label>(nullptr);
  count->set_element_name("ScanDriverScanedCount");
  count->SetText(L"已发现 0 首歌曲");
  count->SetVisible(false);
  count->set_horizontal_alignment(kLeft);
  count_ = panel_->AddChild(std::move(count));
  auto folder = std::make_unique<velk_ui::Label>(nullptr);
  folder->set_element_name("ScanDriverScanningDir");
  folder->SetText(L"扫描目录：...");
  folder->SetVisible(false);
  folder->set_horizontal_alignment(kLeft);
  folder->set_word_wrap(true);
  folder->set_line_spacing(1);
  folder_ = panel_->AddChild(std::move(folder));
  panel_->close_handler = [this](velk_ui::Control*) { StopAndClose(); };
  panel_->cancel_handler = [this](velk_ui::Control*) { StopAndClose(); };
  callback_ = std::make_shared<CheckAndScanLocalFileCallback>(this);
}

ScanDriverForm::~ScanDriverForm() {
  qirvo::WriteLog(kDestroyed,
                  L"############### ScanDriverForm::~ScanDriverForm");
  // A dialog destroyed while its scan runs (its owner went first) stops
  // the scan; after Detach nothing reaches the dialog or the lists.
  StopScan();
  if (GetHwnd())
    DestroyWindow(GetHwnd());
}

void ScanDriverForm::OnWindowCreated() {
  Form::OnWindowCreated();
  SetLayered(true);
  hwnd_ = GetHwnd();
  // Started once the window exists: progress posted before it would be
  // lost, and the dialog would never show its end.
  if (!started_)
    StartScan();
}

void ScanDriverForm::StartScan() {
  PlaylistPtr list = services_.lists
                         ? services_.lists->GetPlaylist(kLocalMusicListId)
                         : nullptr;
  if (!list || !services_.files)
    return;
  end_event_.Reset();
  finished_ = false;
  std::vector<long> ids;
  for (const PlaylistItem& item : list->CopyItems())
    ids.push_back(item.SongId);
  {
    std::lock_guard<std::mutex> hold(lock_);
    local_ids_.insert(ids.begin(), ids.end());
  }
  started_ = true;
  // The scan's task, queued right behind the check's, holds the callback:
  // it lives through the check even when the dialog has gone.
  services_.files->CheckSongFileIsExists(kLocalMusicListId, ids,
                                         callback_.get());
  services_.files->ScanAllDrivers(callback_);
}

void ScanDriverForm::PostScanMessage(int code) {
  HWND hwnd = hwnd_;
  if (hwnd && IsWindow(hwnd))
    PostMessageW(hwnd, kScanMessage, code, 0);
}

void ScanDriverForm::AddMissingSong(long song_id) {
  std::lock_guard<std::mutex> hold(lock_);
  missing_->push_back(song_id);
}

bool ScanDriverForm::AddFoundFile(const std::wstring& path) {
  std::vector<long> ids;
  if (services_.songs)
    services_.songs->FindSongItem(path, &ids);
  std::lock_guard<std::mutex> hold(lock_);
  if (!ids.empty() && local_ids_.count(ids[0]))
    return false;
  found_->push_back(path);
  // One count message at a time: a scan of a big disk found files faster
  // than the window took a message each, and the window's queue, which
  // a person's clicks wait behind, filled with them.
  if (count_pending_)
    return false;
  count_pending_ = true;
  return true;
}

void ScanDriverForm::SetScanningFolder(const std::wstring& folder) {
  std::lock_guard<std::mutex> hold(lock_);
  folder_text_ = folder;
}

void ScanDriverForm::SignalScanEnd() {
  end_event_.Signal();
}

bool ScanDriverForm::HandleMessage(UINT message,
                                   WPARAM wparam,
                                   LPARAM lparam,
                                   LRESULT* result) {
  if (message == kScanMessage) {
    OnScanMessage(static_cast<int>(wparam));
    return true;
  }
  // Any close (the system's too) ends the modal loop: the scan stops
  // first, so it never outlives the dialog.
  if (message == WM_CLOSE)
    StopScan();
  return Form::HandleMessage(message, wparam, lparam, result);
}

void ScanDriverForm::OnScanMessage(int code) {
  typedef void (ScanDriverForm::*Step)();
  static const struct {
    int code;
    Step step;
  } kSteps[] = {
      {kCheckBegin, &ScanDriverForm::ShowCheckBegin},
      {kCheckEnd, &ScanDriverForm::ShowCheckEnd},
      {kScanBegin, &ScanDriverForm::ShowScanBegin},
      {kFileFound, &ScanDriverForm::ShowFoundCount},
      {kFolder, &ScanDriverForm::ShowFolder},
      {kScanEnd, &ScanDriverForm::ShowScanEnd},
  };
  for (const auto& entry : kSteps) {
    if (entry.code == code) {
      (this->*entry.step)();
      return;
    }
  }
}

void ScanDriverForm::ShowCheckBegin() {
  panel_->SetMessage(kChecking);
  panel_->cancel_button()->SetText(L"取消");
  count_->SetVisible(false);
  folder_->SetVisible(false);
}

void ScanDriverForm::ShowCheckEnd() {
  panel_->SetMessage(kChecked);
}

void ScanDriverForm::ShowScanBegin() {
  panel_->SetMessage(kScanning);
  animation_->SetAnimating(true);
  UpdateFoundCount();
  count_->SetVisible(true);
  folder_->SetVisible(true);
}

void ScanDriverForm::ShowFolder() {
  std::wstring folder;
  {
    std::lock_guard<std::mutex> hold(lock_);
    folder = folder_text_;
  }
  folder_->SetText(kFolderPrefix + folder);
}

void ScanDriverForm::ShowScanEnd() {
  // The last files found may have come after the last count message.
  UpdateFoundCount();
  panel_->SetMessage(kScanned);
  panel_->cancel_button()->SetText(L"完成");
  animation_->SetAnimating(false);
  folder_->SetVisible(false);
  finished_ = true;
}

void ScanDriverForm::ShowFoundCount() {
  {
    std::lock_guard<std::mutex> hold(lock_);
    count_pending_ = false;
  }
  UpdateFoundCount();
}

void ScanDriverForm::UpdateFoundCount() {
  size_t count = 0;
  {
    std::lock_guard<std::mutex> hold(lock_);
    count = found_->size();
  }
  const std::wstring text = L"已发现 " + std::to_wstring(count) + L" 首歌曲";
  if (count_->GetText() != text)
    count_->SetText(text);
}

void ScanDriverForm::StopScan() {
  if (started_ && !end_event_.IsSignaled() && !cancelling_) {
    cancelling_ = true;
    panel_->SetMessage(kCancelling);
    callback_->Cancel();
  }
  // Not waited for: the scan may sit behind a folder import on its thread
  // for as long as that takes. It ends cancelled when its turn comes, and
  // whatever it reports from here on is dropped.
  callback_->Detach();
}

void ScanDriverForm::StopAndClose() {
  StopScan();
  if (GetHwnd() && IsWindow(GetHwnd()))
    PostMessageW(GetHwnd(), WM_CLOSE, 1, 0);
}

void ScanDriverForm::OnClose() {
  qirvo::WriteLog(kClosed, L"############### ScanDriverForm::OnClose");
  if (animation_->IsAnimating())
    animation_->SetAnimating(false);
  Form::OnClose();
}

// static
void ScanDriverForm::ApplyResults(PlaylistManager* lists,
                                  const std::vector<long>& missing,
                                  const std::vector<std::wstring>& found) {
  if (!missing.empty())
    lists->DeleteSong(kLocalMusicListId, missing, false);
  if (!found.empty())
    lists->AddSong(kLocalMusicListId, found, true);
}
