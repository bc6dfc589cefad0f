/*
 * Runs the program's main window: it joins the four panels, the tray icon, the secondary forms and
 * the observers to the play, song and settings managers, and turns window messages, hot keys and
 * tray commands into calls on them. The constructor builds and wires the parts, OnCreated hands
 * the window to those that need its handle, and ApplyStartupState brings back the stored session.
 * Close hides the window or saves the session and ends the message loop; ShutDown then takes the
 * parts down in a fixed order. Songs opened as files and upgrade answers arrive later through
 * callbacks, which must cope with a window already gone.
 */
#include "AppUI/MainForm/main_form.h"

#include <algorithm>
#include <vector>

#include "AppControl/bitmaps/app_bitmap_list.h"
#include "AppControl/menu/menu_sources.h"
#include "AppControl/menu/tray_menu.h"
#include "AppControl/play_state/play_state_helper.h"
#include "AppUI/ContentPanel/content_panel.h"
#include "AppUI/ContentPanel/music_library_panel.h"
#include "AppUI/ContentPanel/web_bridge_wiring.h"
#include "AppUI/Form/Mini/mini_form.h"
#include "AppUI/Form/desktop_lyric_form.h"
#include "AppUI/Form/main_window_form.h"
#include "AppUI/Form/message_box_window.h"
#include "AppUI/Form/toast_box.h"
#include "AppUI/Form/toast_manager.h"
#include "AppUI/Form/ui_toast_center.h"
#include "AppUI/Form/window_progress_watch.h"
#include "AppUI/ListPanelBase/ListAdapter/playinglist_data_adapter.h"
#include "AppUI/MainForm/dialog_launchers.h"
#include "AppUI/MainForm/file_opener.h"
#include "AppUI/MainForm/main_form_observers.h"
#include "AppUI/MainForm/secondary_form_holder.h"
#include "AppUI/MainForm/song_operations.h"
#include "AppUI/MainNavPanel/main_nav_list_view.h"
#include "AppUI/MainNavPanel/main_navigation_panel.h"
#include "AppUI/PlayControlPanel/play_control_panel.h"
#include "AppUI/PlayingList/playinglist_form.h"
#include "AppUI/TopPanel/top_panel.h"
#include "base/message_loop.h"
#include "base/start_trace.h"
#include "base/time.h"
#include "common/format_util.h"
#include "common/main_message_loop.h"
#include "common/thread_in_self.h"
#include "core/Config/config_apply.h"
#include "core/Config/config_ex.h"
#include "core/playcontrol/play_manager.h"
#include "core/playlist/playlist_manager.h"
#include "core/songcenter/local_music_file_tool.h"
#include "core/songcenter/song_item_center.h"
#include "core/statistics/stat_manager.h"
#include "core/upgrade/upgrade_manager.h"
#include "core/user/user_manager.h"
#include "platform/kernel.h"
#include "platform/shell.h"
#include "platform/user.h"
#include "tray_icon/tray_icon.h"
#include "ui_framework/core/controls/container.h"
#include "ui_framework/core/windows/modal_loop.h"

// Set in the constructor and cleared in ShutDown. The upgrade callbacks look the window up here
// and test for null instead of holding |this|, because an answer can come after the window is
// gone.
MainForm* g_mainForm = nullptr;

const wchar_t MainForm::kClassName[] = L"qirvo_wnd_main";
const wchar_t MainForm::kTitle[] = L"Qirvo";

namespace {

// Each panel's element of the skin's "MainForm", in the order they are
// added (the top bar first, the content last).
const char* const kPanelElements[] = {"TopPanel", "PlayControlPanel",
                                      "MainNavigateView", "ContentPanel"};
const int kVolumeStep = 5;
// The program's icon resource.
const WORD kProgramIcon = 107;
// The default preview picture of the application bitmap list.
const int kDefaultPreviewBitmap = 16;
// The longest the close waits for the last usage report.
const int kCloseReportWaitSeconds = 2;

// Starts from the program's services and replaces just the hooks that need the toasts, message
// boxes or this window. Called from the constructor's initializer list, while |form| is not whole
// yet: the lambdas may store the pointer but must not be run before the constructor is done.
PlayControlPanel::Services PlayBarServices(MainForm* form) {
  PlayControlPanel::Services services = PlayControlPanel::Services::Program();
  services.toast = [](const std::wstring& text, int milliseconds) {
    ToastManager::Toast(text, milliseconds);
  };
  services.ask = [](const std::wstring& question) {
    return MessageBoxWindow::ShowTip(question);
  };
  services.set_desktop_lyric_visible = [form](bool visible) {
    form->SetDesktopLyricVisible(visible);
  };
  services.show_playinglist_popup = [form] { form->ShowPlayinglistPopup(); };
  return services;
}

// The window's own hooks of the top bar and the navigation.
TopPanel::Services TopBarServices(MainForm* form) {
  TopPanel::Services services = TopPanel::Services::Program();
  services.main_window = [form] { return form->GetHwnd(); };
  services.switch_window_mode = [form](int mode) {
    form->SwitchWindowMode(mode);
  };
  return services;
}

MainNavigationPanel::Services NavigationServices(MainForm* form) {
  MainNavigationPanel::Services services =
      MainNavigationPanel::Services::Program();
  services.add_files = [form](std::vector<std::wstring>* paths) {
    return LocalMusicFileTool::GetInstance()->ShowAddFilesDialog(
        form->GetHwnd(), paths);
  };
  services.start_upgrade_check = [form] { form->StartUpgradeCheck(); };
  return services;
}

// None of these calls captures anything. Each asks its manager at the moment of the call, so the
// tray icon sees the current song and queue and holds nothing that could go stale.
TrayIcon::Calls TrayCalls() {
  TrayIcon::Calls calls;
  calls.play_previous = [] { PlayPreviousSong(); };
  calls.toggle_play_pause = [] { TogglePlayPause(nullptr); };
  calls.play_next = [] { PlayNextSong(); };
  calls.queue_type = [] {
    return PlayStateHelper::GetInstance()->queue_type();
  };
  calls.current_song_id = [] {
    return PlayStateHelper::GetInstance()->song_id();
  };
  calls.current_queue_id = []() -> int64_t {
    return PlayStateHelper::GetInstance()->queue_id();
  };
  calls.default_picture = [] {
    const velk_ui::Bitmap* bitmap =
        AppBitmapList::GetInstance()->GetBitmap(kDefaultPreviewBitmap);
    // Hands out a copy, or an empty bitmap when the list has none under that number.
    return bitmap ? *bitmap : velk_ui::Bitmap();
  };
  // |found| tells an unknown song from one whose title is empty. A song titled "Dawn" by "Ann"
  // gives "Dawn - Ann"; without a singer it is just "Dawn".
  calls.song_text = [](long song_id, bool* found) {
    SongItemPtr song = SongItemCenter::GetInstance()->FindSongItem(song_id);
    *found = song != nullptr;
    if (!song)
      return std::wstring();
    return song->Singer.empty() ? song->Title
                                : song->Title + L" - " + song->Singer;
  };
  return calls;
}

void CountLaunch() {
  StatManager::GetInstance()->StatCount(10, 1);
  ConfigEx::GetInstance()->SetInt64(kConfigLastStartTime, 0);
}

}  // namespace

// The volume to set, kept within 0 to 100, or -1 when it already stands at the end the key pushes
// towards. With a step of 5, 98 goes up to 100 and 3 goes down to 0, while 100 going up and 0
// going down give -1.
int VolumeAfterHotKey(int volume, int delta) {
  if ((delta > 0 && volume >= 100) || (delta < 0 && volume <= 0))
    return -1;
  return std::min(100, std::max(0, volume + delta));
}

// An interval of 0 or less makes a check due every time. Otherwise the days since the last check
// must reach the interval: with an interval of 3, a count of 3 days is due and a count of 2 is
// not.
bool UpgradeCheckDue(int interval_days, int64_t last_check, int64_t now) {
  if (interval_days <= 0)
    return true;
  if (last_check == 0)
    last_check = now;
  return DaysBetween(last_check, now) >= interval_days;
}

// The hooks the program itself runs with. StartSession and Close test each hook before calling it,
// so a session may leave some unset.
MainForm::Session MainForm::Session::Program() {
  Session session;
  session.close_selection = [] {
    return ConfigEx::GetInstance()->GetInt(kConfigCloseSelection);
  };
  session.restore_play_state = [] {
    PlayStateHelper::GetInstance()->RestorePlayState();
  };
  session.save_play_state = [] {
    PlayStateHelper::GetInstance()->SavePlayState();
  };
  return session;
}

MainForm::MainForm()
    : top_panel_(std::make_unique<TopPanel>(TopBarServices(this))),
      play_control_panel_(
          std::make_unique<PlayControlPanel>(PlayBarServices(this))),
      navigation_panel_(
          std::make_unique<MainNavigationPanel>(NavigationServices(this))),
      content_panel_(std::make_unique<ContentPanel>()),
      holder_(new SecondaryFormHolder([this] { return GetHwnd(); },
                                      SecondaryFormHolder::ProgramKinds(this))),
      toasts_(new UIToastCenter),
      tray_icon_(new TrayIcon),
      session_(Session::Program()) {
  tray_icon_->set_calls(TrayCalls());
  g_mainForm = this;
  set_element_name("MainForm");
  // The top bar is the window's caption.
  set_draw_caption(false);
  InitLayout();
  auto* navigation = static_cast<MainNavigationPanel*>(navigation_panel_.get());
  auto* content = static_cast<ContentPanel*>(content_panel_.get());
  // The top bar and the content panel do not know each other; a search reaches the content through
  // this handler. The raw pointer holds because this form owns both panels.
  static_cast<TopPanel*>(top_panel_.get())
      ->SetSearchHandler([content](const std::wstring& keyword) {
        content->OnSearch(keyword);
      });
  // The observers get raw pointers to parts this form owns, so ShutDown has to destroy them before
  // the tray icon, the toasts and the panels.
  MainFormObservers::Parts parts;
  parts.play_control = play_control_panel_.get();
  parts.tray = tray_icon_.get();
  parts.toasts = toasts_.get();
  parts.content = content;
  // Null when the content's panel under that number is of another type.
  parts.library = dynamic_cast<MusicLibraryPanel*>(
      content->GetPanel(ContentPannelBase::kLibrary));
  parts.library_observer = this;
  parts.navigation = navigation;
  observers_ = std::make_unique<MainFormObservers>(parts);
  // The play bar's time moves by seconds.
  progress_watch_ = std::make_unique<WindowProgressWatch>(
      &PlayManager::GetInstance()->progress_pace, ProgressPace::kBarMs,
      GetHwnd());
}

MainForm::~MainForm() {
  ShutDown();
}

// The order matters throughout: whatever points to another part goes before the part it points to.
// First this form stops being the one that toasts and message boxes float over.
void MainForm::ShutDown() {
  if (GetMainWindowForm() == this)
    SetMainWindowForm(nullptr);
  web_bridge_.reset();
  // No file opened from here on plays.
  file_opener_.reset();
  // The windows beside this one go first.
  holder_.reset();
  // Removed while the tray icon's notify data still exists; otherwise Windows would keep showing a
  // dead icon until the pointer passes over it.
  if (tray_icon_->shown_in_notification_area())
    Shell_NotifyIconW(NIM_DELETE, tray_icon_->notify_data());
  // Before the tray icon, the toasts and the panels, all of which the observers point to.
  observers_.reset();
  progress_watch_.reset();
  tray_icon_.reset();
  toasts_.reset();
  // Whole, the panels can still answer the window letting go of their
  // focus and hover; once their own destructors ran, they could not.
  velk_ui::Container* panels[] = {content_panel_.get(), navigation_panel_.get(),
                                  play_control_panel_.get(), top_panel_.get()};
  for (velk_ui::Container* panel : panels)
    RemoveChild(panel);
  // Another form may have registered itself since; its pointer is left alone.
  if (g_mainForm == this)
    g_mainForm = nullptr;
}

void MainForm::InitLayout() {
  SetText(kTitle);
  velk_ui::Container* panels[] = {top_panel_.get(), play_control_panel_.get(),
                                  navigation_panel_.get(),
                                  content_panel_.get()};
  // Panels and element names are paired by position, so this array and kPanelElements must keep
  // the same order and length. A swap would give a panel the other one's skin element.
  for (size_t i = 0; i < sizeof(panels) / sizeof(panels[0]); ++i) {
    panels[i]->set_element_name(kPanelElements[i]);
    AddHeldChild(panels[i]);
  }
}

void MainForm::OnCreated() {
  // Here and not in the constructor, since the icon's messages need a window handle to go to.
  tray_icon_->Init(GetHwnd());
  web_bridge_ = std::make_unique<WebBridgeWiring>();
  ConfigApply* config = ConfigApply::GetInstance();
  // The settings keep this raw pointer until Close clears it.
  config->set_timer_notify(tray_icon_.get());
  SetLayered(true);
  DisableMaximize();
  velk_ui::CenterOnOwner(nullptr, this);
  ApplyStartupState();
}

void MainForm::StartSession() {
  // ApplyStartupState calls this too, so an earlier call from elsewhere makes the later one do
  // nothing. The flag is set before the work, so a call made from within it also returns at once,
  // and a launch is counted once per window.
  if (session_started_)
    return;
  session_started_ = true;
  // The stored play order reaches the player before the play bar is refreshed further down, as the
  // bar is to show the order in force.
  PlayManager::GetInstance()->SetPlayOrderMode(static_cast<PlayOrderMode>(
      ConfigEx::GetInstance()->GetInt(kConfigPlayMode)));
  CountLaunch();
  play_control_panel_->UpdatePlayOrder();
  // Stored data comes first and the play state second, so the state is restored over data already
  // loaded.
  if (session_.load_stored_data)
    session_.load_stored_data();
  if (session_.restore_play_state)
    session_.restore_play_state();
}

void MainForm::ApplyStartupState() {
  ConfigEx* settings = ConfigEx::GetInstance();
  StartSession();
  // The window is named before the keys are registered, because it is the one that takes WM_HOTKEY
  // in HandleMessage.
  ConfigApply::GetInstance()->set_hot_key_window(GetHwnd());
  ConfigApply::GetInstance()->RegisterAllHotKeys();
  SetDesktopLyricVisible(settings->GetBool(kConfigDesktopLyricVisible));
}

// Ends in one of two ways: the window is just hidden and the program stays in the notification
// area, or the session is saved and the loop told to quit. |force| rules out the first.
void MainForm::Close(bool force) {
  SetVisible(false);
  std::shared_ptr<velk_ui::Form> mini =
      holder_->Held(SecondaryFormHolder::kMini);
  if (mini)
    mini->SetVisible(false);
  // Without the hook the answer is 1, which ends the program. Staying takes three things together:
  // no force, a selection of 0 and an icon shown; a selection of 0 with no icon goes on to quit.
  const int selection =
      session_.close_selection ? session_.close_selection() : 1;
  // With no icon in the notification area, staying there would leave the
  // listener no way back to the window.
  if (!force && selection == 0 && tray_icon_->shown_in_notification_area())
    return;
  // Hidden before the report below, which can hold the UI thread for up to two seconds; a window
  // left on the screen would look frozen meanwhile.
  for (auto which :
       {SecondaryFormHolder::kPlayinglist, SecondaryFormHolder::kDesktopLyric,
        SecondaryFormHolder::kMini}) {
    if (std::shared_ptr<velk_ui::Form> form = holder_->Held(which))
      form->SetVisible(false);
  }
  // The window is gone for the listener; a service that does not answer
  // holds its end no longer than this (the counts wait for the next run).
  StatManager::GetInstance()->SyncReportStatInfo(
      3, base::TimeDelta::FromSeconds(kCloseReportWaitSeconds));
  if (session_.save_play_state)
    session_.save_play_state();
  holder_->CloseForms();
  ToastManager::GetInstance()->CloseToast();
  AppBitmapList::GetInstance()->DeleteBitmaps();
  ConfigApply::GetInstance()->UnregisterAllHotKeys();
  // Takes back the pointer given in OnCreated, before ShutDown destroys the tray icon.
  ConfigApply::GetInstance()->set_timer_notify(nullptr);
  // Last, as it only marks the loop to end; the form itself is taken down later by ShutDown.
  PostQuitMessage(0);
}

// Mode 1 swaps the main window for the mini form; any other value brings the main window back. The
// mode is kept for the hot key, which goes to 1 from 0 and to 0 from anything else.
void MainForm::SwitchWindowMode(int mode) {
  window_mode_ = mode;
  if (mode == 1) {
    SetVisible(false);
    if (std::shared_ptr<velk_ui::Form> mini =
            holder_->Get(SecondaryFormHolder::kMini)) {
      mini->SetVisible(true);
      ::ShowWindow(mini->GetHwnd(), SW_RESTORE);
    }
    return;
  }
  SetVisible(true);
  std::shared_ptr<velk_ui::Form> mini =
      holder_->Held(SecondaryFormHolder::kMini);
  if (mini && ::IsWindowVisible(mini->GetHwnd()))
    mini->SetVisible(false);
  ::ShowWindow(GetHwnd(), SW_RESTORE);
  BringToFront();
}

// Made on first use, by PrepareToOpenFiles or OpenFile. The function given to it runs on the
// opener's thread, so it captures nothing of the form and touches none of its members.
FileOpener* MainForm::file_opener() {
  if (!file_opener_) {
    file_opener_ = std::make_unique<FileOpener>([](const std::wstring& file) {
      std::vector<long> ids;
      SongItemCenter::GetInstance()->AddLocalFile(file, &ids, true);
      base::MarkStartStageOnce("open_file_songs_made");
      return ids;
    });
  }
  return file_opener_.get();
}

void MainForm::PrepareToOpenFiles() {
  file_opener()->Start();
}

void MainForm::OpenFile(const std::wstring& path, bool play) {
  base::MarkStartStageOnce("open_file");
  // Runs on the UI thread, and not at all once ShutDown has destroyed the opener. It captures
  // |play| alone, so it does not depend on the form.
  file_opener()->Open(path, [play](std::vector<long> ids) {
    base::MarkStartStageOnce("open_file_replied");
    // A file that made no songs changes neither the local music nor the playing list.
    if (ids.empty())
      return;
    SongSource source;
    source.SourceListId = -1;
    source.SourceType = 1;
    // The songs join the local music list whether or not they are to be played; |play| only
    // decides between playing them now and adding them to the playing list.
    PlaylistManager::GetInstance()->AddSong(PlaylistManager::kLocalMusicListId,
                                            ids, source);
    // Played without waiting for the playing list's row: the row comes
    // through the window's loop, which at start is busy with the first
    // paint.
    if (play)
      AddSongsToPlayingListAndPlayNow(ids, source);
    else
      AddSongsToPlayingList(ids, source, false, false);
  });
}

// |index| is the hot key's id less kFirstHotKeyId, so the table must follow the order of the ids:
// index 3 raises the volume by 5, index 4 lowers it by 5. Each slot up to kHotKeyCount needs an
// entry, since calling an empty std::function throws. An index outside the table does nothing, yet
// the key still counts as taken.
bool MainForm::OnHotKey(int index) {
  const std::function<void()> actions[kHotKeyCount] = {
      [] { TogglePlayPause(nullptr); },
      [] { PlayPreviousSong(); },
      [] { PlayNextSong(); },
      [this] { ChangeVolume(kVolumeStep); },
      [this] { ChangeVolume(-kVolumeStep); },
      [this] { SwitchWindowMode(window_mode_ == 0 ? 1 : 0); },
      [this] { SetDesktopLyricVisible(!IsDesktopLyricVisible()); },
      [this] { SetDesktopLyricLocked(!IsDesktopLyricLocked()); },
  };
  if (index >= 0 && index < kHotKeyCount)
    actions[index]();
  return true;
}

void MainForm::ChangeVolume(int delta) {
  PlayManager* player = PlayManager::GetInstance();
  const int volume = VolumeAfterHotKey(player->GetVolume(), delta);
  // -1 means the volume is already at its end, so the player is not called at all.
  if (volume >= 0)
    player->SetVolume(volume);
}

// Always returns false, so HandleMessage goes on to offer the message to the tray icon itself.
// Windows sends a button-up before the double-click: with the mini form showing, that first click
// is ignored and only the double-click brings the main window back, centred.
bool MainForm::OnTrayIconMessage(UINT mouse_message) {
  if (mouse_message == WM_RBUTTONUP) {
    ShowTrayMenu();
  } else if (mouse_message == WM_LBUTTONDBLCLK) {
    velk_ui::CenterOnOwner(nullptr, this);
    Restore();
    SwitchWindowMode(0);
  } else if (mouse_message == WM_LBUTTONUP && !IsMiniFormVisible()) {
    Restore();
    SwitchWindowMode(0);
  }
  return false;
}

void MainForm::ShowTrayMenu() {
  POINT at = {};
  GetCursorPos(&at);
  // The menu opens a little to the right of and above the pointer: a click at (500, 700) gives
  // (510, 690).
  at.x += 10;
  at.y -= 10;
  MenuSources sources = MenuSources::Program();
  sources.queue_type = [] {
    return PlayStateHelper::GetInstance()->queue_type();
  };
  sources.desktop_lyric_visible = [this] { return IsDesktopLyricVisible(); };
  sources.desktop_lyric_locked = [this] { return IsDesktopLyricLocked(); };
  sources.logged_in = [] { return UserManager::GetInstance()->IsLoggedIn(); };
  // The menu and its handler live on the stack, so ShowMenuAtPoint has to be finished with them
  // when it returns.
  TrayMenu menu(sources);
  menu.SetCommandHandler([this](int id) { OnTrayMenuCommand(id); });
  ShowMenuAtPoint(&menu, this, at);
}

void MainForm::SetPlayOrder(int mode) {
  PlayManager::GetInstance()->SetPlayOrderMode(
      static_cast<PlayOrderMode>(mode));
  play_control_panel_->UpdatePlayOrder();
}

void MainForm::OnTrayMenuCommand(int id) {
  // The main window is brought back first, because the login dialog is modal over it. Copied into
  // the table below and shared by the login and change-user commands.
  const auto show_login = [this] {
    Restore();
    SwitchWindowMode(0);
    ShowUserLoginForm(0);
  };
  // Built anew for each command and searched by id; an id not listed here does nothing. Play and
  // pause run the same toggle, so the player's own state decides which of the two happens.
  const struct {
    int id;
    std::function<void()> run;
  } commands[] = {
      {TrayMenu::kPlay, [] { TogglePlayPause(nullptr); }},
      {TrayMenu::kPause, [] { TogglePlayPause(nullptr); }},
      {TrayMenu::kPrevious, [] { PlayPreviousSong(); }},
      {TrayMenu::kNext, [] { PlayNextSong(); }},
      {TrayMenu::kListLoop, [this] { SetPlayOrder(kPlayOrderListLoop); }},
      {TrayMenu::kRepeatOne, [this] { SetPlayOrder(kPlayOrderRepeatOne); }},
      {TrayMenu::kRandom, [this] { SetPlayOrder(kPlayOrderRandom); }},
      {TrayMenu::kShowDesktopLyric, [this] { SetDesktopLyricVisible(true); }},
      {TrayMenu::kHideDesktopLyric, [this] { SetDesktopLyricVisible(false); }},
      {TrayMenu::kLockDesktopLyric, [this] { SetDesktopLyricLocked(true); }},
      {TrayMenu::kUnlockDesktopLyric, [this] { SetDesktopLyricLocked(false); }},
      {TrayMenu::kSettings, [] { ShowConfigForm(0); }},
      {TrayMenu::kAutoLaunch,
       [] {
         ConfigEx* settings = ConfigEx::GetInstance();
         const bool on = !settings->GetBool(kConfigAutoLaunch);
         // The setting changes only when SetAutoLaunch answers true, so it does not claim a
         // start-up entry that could not be changed.
         if (ConfigApply::GetInstance()->SetAutoLaunch(on))
           settings->SetBool(kConfigAutoLaunch, on);
       }},
      {TrayMenu::kLogin, show_login},
      {TrayMenu::kChangeUser,
       [show_login] {
         // The logout comes before the dialog and is not undone when the dialog is cancelled.
         UserManager::GetInstance()->Logout();
         show_login();
       }},
      {TrayMenu::kExit, [this] { Close(true); }},
  };
  for (const auto& command : commands) {
    if (command.id == id) {
      command.run();
      return;
    }
  }
}

// The switch on the play bar is set from the lyric window as it now stands, while the setting
// stores what was asked for. ApplyStartupState passes that setting back in at the next start.
void MainForm::SetDesktopLyricVisible(bool visible) {
  std::shared_ptr<DesktopLyricForm> lyric = holder_->GetDesktopLyricForm();
  if (lyric) {
    lyric->SetVisible(visible);
    if (visible)
      lyric->SetTopMost();
  }
  play_control_panel_->desktop_lyric_switch()->SetCheckState(
      IsDesktopLyricVisible() ? velk_ui::CheckBoxButton::kFull
                              : velk_ui::CheckBoxButton::kClear);
  ConfigEx::GetInstance()->SetBool(kConfigDesktopLyricVisible, visible);
}

bool MainForm::IsDesktopLyricVisible() const {
  std::shared_ptr<velk_ui::Form> lyric =
      holder_->Held(SecondaryFormHolder::kDesktopLyric);
  return lyric && ::IsWindowVisible(lyric->GetHwnd());
}

void MainForm::SetDesktopLyricLocked(bool locked) {
  std::shared_ptr<DesktopLyricForm> lyric = holder_->GetDesktopLyricForm();
  // Already in the wanted state, or no lyric form to lock: the setting is left as it was too.
  if (!lyric || lyric->locked() == locked)
    return;
  ConfigEx::GetInstance()->SetBool(kConfigDesktopLyricLock, locked);
  lyric->SetLocked(locked);
}

bool MainForm::IsDesktopLyricLocked() const {
  std::shared_ptr<DesktopLyricForm> lyric = holder_->GetDesktopLyricForm();
  return lyric && lyric->locked();
}

bool MainForm::IsMiniFormVisible() const {
  std::shared_ptr<velk_ui::Form> mini =
      holder_->Held(SecondaryFormHolder::kMini);
  return mini && ::IsWindowVisible(mini->GetHwnd());
}

void MainForm::ShowPlayinglistPopup() {
  // Its bottom-right corner on the play bar's top-right corner.
  PlayinglistForm::ShowOver(
      holder_->Get(SecondaryFormHolder::kPlayinglist).get(),
      play_control_panel_.get());
}

void CheckUpgradeWhenDue(int64_t now, const std::function<void()>& check) {
  ConfigEx* settings = ConfigEx::GetInstance();
  if (!UpgradeCheckDue(settings->GetInt(kConfigAlertUpgradIntervalDay),
                       settings->GetInt64(kConfigLastCheckUpgradeTime), now)) {
    return;
  }
  // Written before the check runs, so a check that fails or gets no answer counts as well, and the
  // next one waits out the interval instead of being repeated at once.
  settings->SetInt64(kConfigLastCheckUpgradeTime, now);
  check();
}

void MainForm::StartUpgradeCheck() {
  CheckUpgradeWhenDue(base::Time::Now().ToTimeT(), [] {
    // The answer may come much later and on another thread, so the callback holds no pointer to
    // this form and leaves the change of thread to OnNewVersionFinded.
    UpgradeManager::GetInstance()->CheckUpgrade(
        [](std::shared_ptr<LastestVersionInfo> info) {
          if (g_mainForm)
            g_mainForm->OnNewVersionFinded(info);
        });
  });
}

void MainForm::OnNewVersionFinded(std::shared_ptr<LastestVersionInfo> info) {
  MessageLoop* ui = qirvo::GetMainMessageLoop();
  // Off the UI thread the call posts itself there and returns. The second pass finds the main loop
  // current and goes on, so there is one hop at most; the task's copy of |info| keeps it alive in
  // between.
  if (ui && MessageLoop::current() != ui) {
    ui->PostTask(FROM_HERE, baseutils::NewFunctionTask([info] {
                   if (g_mainForm)
                     g_mainForm->OnNewVersionFinded(info);
                 }));
    return;
  }
  if (!info)
    return;
  // False, because this check was not asked for by hand: a version that is not newer shows
  // nothing.
  ShowUpgradeResult(false, info);
  // The answer itself sets the wait before the next check: with 7, CheckUpgradeWhenDue holds back
  // until 7 days are counted, and with 0 it checks every time.
  ConfigEx::GetInstance()->SetInt(kConfigAlertUpgradIntervalDay,
                                  info->alertIntervalDay);
}

std::shared_ptr<PlayinglistDataAdapter> MainForm::GetPlayinglistAdapter() {
  return play_control_panel_->GetPlayinglistAdapter();
}

void MainForm::BringToFront() {
  HWND hwnd = GetHwnd();
  if (!hwnd)
    return;
  ::ShowWindow(hwnd, SW_SHOWNORMAL);
  // Made topmost and at once ordinary again: this lifts the window above the others without
  // keeping it there, which helps where Windows refuses SetForegroundWindow to a program in the
  // background.
  SetWindowPos(hwnd, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
  SetWindowPos(hwnd, HWND_NOTOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
  SetForegroundWindow(hwnd);
}

bool MainForm::HandleMessage(UINT message,
                             WPARAM wparam,
                             LPARAM lparam,
                             LRESULT* result) {
  // Sees each message before any branch below can return. The test is needed because messages also
  // come while the watch is not made yet or already gone.
  if (progress_watch_)
    progress_watch_->OnMessage(message, wparam);
  // The test for 0 keeps a tray message number that is still 0 from matching WM_NULL, which is
  // message 0.
  if (message != 0 && message == TrayIcon::tray_message() &&
      OnTrayIconMessage(static_cast<UINT>(lparam))) {
    return true;
  }
  // The tray icon sees the message before the branches below, but its answer is used only after
  // them: a close, hot key or move is handled here even when the icon claims it.
  const bool tray_handled =
      tray_icon_->HandleMessage(message, wparam, lparam, result);
  if (message == WM_CLOSE) {
    // An |lparam| of 1 is a forced close. It also signals the named event when some process has
    // made it; OpenEventW does not create one, so otherwise nothing is signalled.
    if (lparam == 1) {
      HANDLE crash = OpenEventW(EVENT_ALL_ACCESS, FALSE, L"Qirvo_CrashEvent");
      if (crash) {
        SetEvent(crash);
        CloseHandle(crash);
      }
    }
    Close(lparam == 1);
    *result = 0;
    return true;
  }
  if (message == WM_HOTKEY) {
    OnHotKey(static_cast<int>(wparam) - kFirstHotKeyId);
    *result = 0;
    return true;
  }
  if (message == WM_MOVE) {
    // A toast on screen is laid out again so that it follows the moved window; one without a
    // window, or hidden, is left alone.
    ToastBox* toast = ToastManager::GetInstance()->toast_box();
    if (toast && toast->GetHwnd() && ::IsWindowVisible(toast->GetHwnd()))
      toast->UpdateLayout();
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

void MainForm::OnWindowCreated() {
  velk_ui::Form::OnWindowCreated();
  // Toasts, tips and message boxes float over, and are owned by, this
  // window.
  SetMainWindowForm(this);
  SetLayered(true);
  // Shared and never destroyed: the window only refers to it.
  static HICON icon =
      LoadIconW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(kProgramIcon));
  if (icon) {
    SendMessageW(GetHwnd(), WM_SETICON, ICON_BIG,
                 reinterpret_cast<LPARAM>(icon));
  }
}

void MainForm::OnMusicLibraryNavigate(int bar) {
  auto* content = static_cast<ContentPanel*>(content_panel_.get());
  content->SwitchToPanel(0, -1);
  auto* navigation = static_cast<MainNavigationPanel*>(navigation_panel_.get());
  // The content has been switched already and the navigation only follows: 0 selects its first
  // root, 1 leaves no row chosen, and any other value keeps the present selection.
  if (bar == 0) {
    navigation->SelectNodeQuietly(navigation->root(0));
  } else if (bar == 1) {
    navigation->ShowNoRowChosen();
  }
}

void MainForm::OnShowWindow(bool shown) {
  velk_ui::Form::OnShowWindow(shown);
  velk_ui::Container* panels[] = {top_panel_.get(), play_control_panel_.get(),
                                  navigation_panel_.get(),
                                  content_panel_.get()};
  // The panels carry a visibility of their own, so it is set along with the window's each time
  // Close or SwitchWindowMode hides or shows it.
  for (velk_ui::Container* panel : panels)
    panel->SetVisible(shown);
}
