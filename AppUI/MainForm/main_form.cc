#include "AppUI/MainForm/main_form.h"

#include <vector>

#include "AppUI/ContentPanel/content_panel.h"
#include "AppUI/ContentPanel/web_bridge_wiring.h"
#include "AppUI/Form/Mini/mini_form.h"
#include "AppUI/Form/desktop_lyric_form.h"
#include "AppUI/ListPanelBase/ListAdapter/playinglist_data_adapter.h"
#include "AppUI/MainForm/secondary_form_holder.h"
#include "AppUI/MainForm/song_operations.h"
#include "AppUI/MainNavPanel/main_navigation_panel.h"
#include "AppUI/TopPanel/top_panel.h"
#include "common/log_output.h"
#include "core/Config/config_ex.h"
#include "core/playlist/playlist_manager.h"
#include "core/songcenter/song_item_center.h"
#include "core/songurl/song_url_center.h"
#include "platform/shell.h"
#include "platform/user.h"
#include "tray_icon/tray_icon.h"
#include "ui_framework/core/controls/container.h"
#include "ui_framework/core/windows/modal_loop.h"

MainForm* g_mainForm = nullptr;

const wchar_t MainForm::kClassName[] = L"qirvo_wnd_main";
const wchar_t MainForm::kTitle[] = L"Qirvo";

namespace {

// Each panel's element of the skin's "MainForm", in the order they are
// added (the top bar first, the content last).
const char* const kPanelElements[] = {"TopPanel", "PlayControlPanel",
                                      "MainNavigateView", "ContentPanel"};

}  // namespace

MainForm::MainForm()
    : top_panel_(new TopPanel),
      play_control_panel_(new velk_ui::Container),
      navigation_panel_(new MainNavigationPanel),
      content_panel_(new ContentPanel),
      tray_icon_(new TrayIcon),
      holder_(
          std::make_unique<SecondaryFormHolder>([this] { return GetHwnd(); })) {
  g_mainForm = this;
  set_element_name("MainForm");
  InitLayout();
  auto* navigation = static_cast<MainNavigationPanel*>(navigation_panel_.get());
  navigation->AddObservers();
  auto* content = static_cast<ContentPanel*>(content_panel_.get());
  navigation->navigation_observers().AddObserver(content);
  static_cast<TopPanel*>(top_panel_.get())
      ->SetSearchHandler([content](const std::wstring& keyword) {
        content->OnSearch(keyword);
      });
}

MainForm::~MainForm() {
  web_bridge_.reset();
  holder_.reset();
  auto* navigation = static_cast<MainNavigationPanel*>(navigation_panel_.get());
  navigation->navigation_observers().RemoveObserver(
      static_cast<ContentPanel*>(content_panel_.get()));
  navigation->RemoveObservers();
  if (tray_icon_->shown_in_notification_area())
    Shell_NotifyIconW(NIM_DELETE, tray_icon_->notify_data());
  velk_ui::Container* panels[] = {top_panel_.get(), play_control_panel_.get(),
                                  navigation_panel_.get(),
                                  content_panel_.get()};
  for (velk_ui::Container* panel : panels)
    RemoveChild(panel);
  if (g_mainForm == this)
    g_mainForm = nullptr;
}

void MainForm::InitLayout() {
  SetText(kTitle);
  velk_ui::Container* panels[] = {top_panel_.get(), play_control_panel_.get(),
                                  navigation_panel_.get(),
                                  content_panel_.get()};
  for (size_t i = 0; i < sizeof(panels) / sizeof(panels[0]); ++i) {
    panels[i]->set_element_name(kPanelElements[i]);
    panels[i]->set_auto_delete(false);
    AddChild(panels[i]);
  }
}

void MainForm::OnCreated() {
  tray_icon_->Init(GetHwnd());
  // The stored songs and lists load on their managers' threads.
  SongItemCenter::GetInstance()->LoadData();
  SongUrlCenter::GetInstance()->LoadData();
  PlaylistManager::GetInstance()->LoadPlaylists();
  web_bridge_ = std::make_unique<WebBridgeWiring>();
  DisableMaximize();
  velk_ui::CenterOnOwner(nullptr, this);
}

void MainForm::Close(bool force) {
  SetVisible(false);
  const int selection = close_selection_ ? close_selection_() : 1;
  // With no icon in the notification area, staying there would leave the
  // listener no way back to the window.
  if (!force && selection == 0 && tray_icon_->shown_in_notification_area())
    return;
  PostQuitMessage(0);
}

void MainForm::SwitchWindowMode(int mode) {
  window_mode_ = mode;
  if (mode == 0) {
    if (std::shared_ptr<velk_ui::Form> mini =
            holder_->Held(SecondaryFormHolder::kMini)) {
      mini->SetVisible(false);
    }
    SetVisible(true);
    BringToFront();
    return;
  }
  SetVisible(false);
  if (std::shared_ptr<velk_ui::Form> mini =
          holder_->Get(SecondaryFormHolder::kMini)) {
    ShowWindow(mini->GetHwnd(), SW_RESTORE);
    mini->SetVisible(true);
  }
}

void MainForm::SetDesktopLyricVisible(bool visible) {
  std::shared_ptr<DesktopLyricForm> lyric = holder_->GetDesktopLyricForm();
  if (lyric) {
    lyric->SetVisible(visible);
    if (visible)
      lyric->SetTopMost();
  }
  ConfigEx::GetInstance()->SetBool(kConfigDesktopLyricVisible, visible);
}

void MainForm::SetDesktopLyricLocked(bool locked) {
  std::shared_ptr<DesktopLyricForm> lyric = holder_->GetDesktopLyricForm();
  if (!lyric || lyric->locked() == locked)
    return;
  ConfigEx::GetInstance()->SetBool(kConfigDesktopLyricLock, locked);
  lyric->SetLocked(locked);
}

void MainForm::OpenFile(const std::wstring& path) {
  std::vector<long> ids;
  SongItemCenter::GetInstance()->AddLocalFile(path, &ids, true);
  if (ids.empty())
    return;
  SongSource source;
  source.SourceListId = -1;
  source.SourceType = 1;
  PlaylistManager::GetInstance()->AddSong(PlaylistManager::kLocalMusicListId,
                                          ids, source);
  AddSongsToPlayingList(ids, source, false, true);
}

std::shared_ptr<PlayinglistDataAdapter> MainForm::GetPlayinglistAdapter() {
  if (!playinglist_) {
    playinglist_ = std::make_shared<PlayinglistDataAdapter>(
        ListAdapterServices::Program());
  }
  return playinglist_;
}

void MainForm::BringToFront() {
  HWND hwnd = GetHwnd();
  if (!hwnd)
    return;
  ::ShowWindow(hwnd, SW_SHOWNORMAL);
  SetWindowPos(hwnd, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
  SetWindowPos(hwnd, HWND_NOTOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
  SetForegroundWindow(hwnd);
}

bool MainForm::HandleMessage(UINT message,
                             WPARAM wparam,
                             LPARAM lparam,
                             LRESULT* result) {
  const bool tray_handled =
      tray_icon_->HandleMessage(message, wparam, lparam, result);
  if (message == WM_CLOSE) {
    Close(lparam == 1);
    *result = 0;
    return true;
  }
  if (tray_handled)
    return true;
  return velk_ui::Form::HandleMessage(message, wparam, lparam, result);
}

void MainForm::PreCreateWindow(WNDCLASSW* window_class,
                               DWORD* style,
                               DWORD* ex_style) {
  // Not Form's: the main window has no maximize box and no system menu.
  window_class->lpszClassName = kClassName;
  *style |= WS_MINIMIZEBOX;
}

void MainForm::OnShowWindow(bool shown) {
  velk_ui::Form::OnShowWindow(shown);
  velk_ui::Container* panels[] = {top_panel_.get(), play_control_panel_.get(),
                                  navigation_panel_.get(),
                                  content_panel_.get()};
  for (velk_ui::Container* panel : panels)
    panel->SetVisible(shown);
}
