/*
 * Builds the set of managers and callbacks through which operations reach the rest of the program,
 * and lets a scope replace that set for a while. CurrentOperationServices returns the set of the
 * innermost living ScopedOperationServices, or a fresh Program() set when there is none. Scopes
 * form a stack through the pointer each one saves, so they have to end in the reverse of the order
 * they were made.
 */
#include "AppUI/MainForm/operation_services.h"

#include <utility>

#include "AppControl/play_state/play_state_helper.h"
#include "AppUI/Form/message_box_window.h"
#include "AppUI/MainForm/dialog_launchers.h"
#include "AppUI/MainForm/main_form.h"
#include "common/web_address.h"
#include "core/Radio/radio_manager.h"
#include "core/download/download_manager.h"
#include "core/playcontrol/current_song_play_stat.h"
#include "core/playcontrol/play_manager.h"
#include "core/playlist/playlist_manager.h"
#include "core/songcenter/local_music_file_tool.h"
#include "core/songcenter/song_item_center.h"
#include "core/songurl/song_url_center.h"
#include "core/user/user_manager.h"
#include "platform/shell.h"

namespace {

// Not owned: points at the services_ member of the newest scope, or is null when the program's own
// set applies.
const OperationServices* g_scoped = nullptr;

}  // namespace

OperationServices OperationServices::Program() {
  OperationServices services;
  services.player = PlayManager::GetInstance();
  services.lists = PlaylistManager::GetInstance();
  services.songs = SongItemCenter::GetInstance();
  services.urls = SongUrlCenter::GetInstance();
  services.downloads = DownloadManager::GetInstance();
  services.radio = RadioManager::GetInstance();
  services.users = UserManager::GetInstance();
  // The state is asked for when the function runs, not when the set is built, so a set kept for a
  // while still gives the present answer.
  services.logged_in = [] { return UserManager::GetInstance()->IsLoggedIn(); };
  services.queue_type = [] {
    return PlayStateHelper::GetInstance()->queue_type();
  };
  services.current_song = [] {
    return PlayStateHelper::GetInstance()->song_id();
  };
  services.mark_skipped = [] {
    CurrentSongPlayStat::GetInstance()->skipped = true;
  };
  // The main form is looked up at each call because a set can be used before the form is made or
  // after it is gone; the caller then gets a null list.
  services.playing_list = []() -> std::shared_ptr<PlayinglistDataAdapter> {
    return g_mainForm ? g_mainForm->GetPlayinglistAdapter() : nullptr;
  };
  services.is_music_file = [](const std::wstring& path) {
    return LocalMusicFileTool::GetInstance()->IsSupportedMusicFile(path.c_str(),
                                                                   false);
  };
  services.main_window = []() -> HWND {
    return g_mainForm ? g_mainForm->GetHwnd() : nullptr;
  };
  services.bring_main_to_front = [] {
    if (g_mainForm)
      g_mainForm->BringToFront();
  };
  // Without a main form the box is shown with a null parent.
  services.message_box = [](const std::wstring& caption, int type,
                            const std::wstring& text) {
    return MessageBoxWindow::Show(
        caption, type, g_mainForm ? g_mainForm->GetHwnd() : nullptr, text);
  };
  // An address that fails the check is dropped silently; the caller gets no result to tell the two
  // cases apart.
  services.open_url = [](const std::wstring& url) {
    // Addresses come from pages and servers; the desktop's open command
    // would start a program or open a file for anything but a web address.
    if (IsWebAddress(url))
      ShellExecuteW(nullptr, L"open", url.c_str(), nullptr, nullptr, SW_SHOW);
  };
  services.show_login = [](int mode) { return ShowUserLoginForm(mode); };
  return services;
}

// Returns a copy, so a caller that keeps it goes on with the same set even after a scope begins or
// ends.
OperationServices CurrentOperationServices() {
  // The program's set is made at each call: the singletons it names are
  // made on first use and go with the at-exit manager.
  return g_scoped ? *g_scoped : OperationServices::Program();
}

// previous_ has to read g_scoped before the body overwrites it. The pointer then refers to this
// object's own member, not to the caller's argument.
ScopedOperationServices::ScopedOperationServices(OperationServices services)
    : services_(std::move(services)), previous_(g_scoped) {
  g_scoped = &services_;
}

// With A made first and B inside it, B's end brings back A's set and A's end brings back null.
// Ending A first would make B later restore a pointer to A's destroyed set.
ScopedOperationServices::~ScopedOperationServices() {
  g_scoped = previous_;
}
