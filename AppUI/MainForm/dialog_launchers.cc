/*
 * Opens the program's dialogs modally over the main window, with the managers and hooks taken from
 * CurrentOperationServices. A typical launcher takes its dialog's open flag, checks that the
 * managers it needs are there, builds the form on the stack and hands it to RunOverMainWindow.
 * Since RunModal returns once the dialog has ended, a launcher can then read the form's result or
 * apply what it collected. The share functions all end in RunShareForm, and upgrade results go
 * through the message box hook.
 */
#include "AppUI/MainForm/dialog_launchers.h"

#include <vector>

#include "AppUI/Form/ConfigForm/config_form.h"
#include "AppUI/Form/Login/user_login_form.h"
#include "AppUI/Form/about_me_form.h"
#include "AppUI/Form/new_list_form.h"
#include "AppUI/Form/scan_driver_form.h"
#include "AppUI/Form/search_lyric_form.h"
#include "AppUI/Form/share_form.h"
#include "AppUI/Form/song_info_form.h"
#include "AppUI/MainForm/operation_services.h"
#include "common/log_output.h"
#include "common/system_info.h"
#include "common/thread_pool.h"
#include "core/download/download_manager.h"
#include "core/lyric/lyric_manager.h"
#include "core/playlist/playlist.h"
#include "core/playlist/playlist_manager.h"
#include "core/songcenter/local_music_file_tool.h"
#include "core/songcenter/song_item_center.h"
#include "core/songurl/song_url_center.h"
#include "core/upgrade/upgrade_check_request.h"
#include "core/upgrade/upgrade_manager.h"
#include "ui_framework/core/windows/modal_loop.h"

using dialog_launchers::kAlreadyOpen;
using dialog_launchers::kNotOpened;

namespace {

const qirvo::LogPosition kLauncherPos = {0, L"DialogLaunchers", 40};

// One flag per dialog that opens once at a time; set while its launcher
// runs the dialog, cleared however the run ends.
class OpenOnce {
 public:
  // entered_ reads the flag in the initializer list, before the body sets it. The first launcher
  // sees false, enters, and clears the flag at its end. One started while that dialog runs sees
  // true, does not enter, and must leave the flag alone on its way out, or a third call could open
  // a second dialog.
  explicit OpenOnce(bool* open) : open_(open), entered_(!*open) {
    *open_ = true;
  }
  ~OpenOnce() {
    if (entered_)
      *open_ = false;
  }
  OpenOnce(const OpenOnce&) = delete;
  OpenOnce& operator=(const OpenOnce&) = delete;
  // False when the dialog was open already.
  bool entered() const { return entered_; }

 private:
  bool* const open_;
  const bool entered_;
};

// Plain flags without a lock: they guard against a launcher being called again on the same thread
// from inside the modal loop, not against other threads.
bool g_song_info_open = false;
bool g_login_open = false;
bool g_about_me_open = false;
bool g_config_open = false;
bool g_search_lyric_open = false;

// Null when no hook is set; the dialog is then created without an owner.
HWND MainWindow() {
  const OperationServices& services = CurrentOperationServices();
  return services.main_window ? services.main_window() : nullptr;
}

// A dialog that cannot open: the program lacks it, or the operations
// lack its managers.
int NotBuilt(const wchar_t* dialog) {
  // Returns the code so that a launcher can log and leave in one statement.
  qirvo::WriteLog(kLauncherPos, L"[对话框] %s 尚未提供，未打开", dialog);
  return kNotOpened;
}

// Runs |form| modally over the main window; its end code.
int RunOverMainWindow(velk_ui::Form* form) {
  // The form belongs to the caller and outlives the run, which is what lets callers read their
  // answer from it afterwards.
  if (!form->Create(MainWindow()))
    return kNotOpened;
  return velk_ui::RunModal(form);
}

int MessageBox(const std::wstring& caption,
               int type,
               const std::wstring& text) {
  const OperationServices& services = CurrentOperationServices();
  return services.message_box ? services.message_box(caption, type, text)
                              : kNotOpened;
}

// The share dialog of one item over the main window; its result is not
// used.
void RunShareForm(const std::wstring& second_text,
                  const std::wstring& media_link,
                  const std::wstring& name,
                  long id,
                  long second_id,
                  int kind) {
  const OperationServices& services = CurrentOperationServices();
  if (!services.users || !services.songs) {
    NotBuilt(L"ShareForm");
    return;
  }
  // The program's defaults come first and are then overridden, so that the form works with the
  // same managers as the other operations.
  ShareForm::Services share = ShareForm::Services::Program();
  share.users = services.users;
  share.songs = services.songs;
  ShareForm form(second_text, media_link, name, static_cast<int32_t>(id),
                 static_cast<int32_t>(second_id), kind, share);
  RunOverMainWindow(&form);
}

}  // namespace

long ShowNewListForm(const std::wstring& initial_name) {
  PlaylistManager* lists = CurrentOperationServices().lists;
  if (!lists)
    return -1;
  // The end code is not looked at; an empty name is what counts as no list wanted, and the caller
  // then gets -1. The flag true marks a new list, where ShowRenameListForm passes false.
  NewListForm form(initial_name, true, lists);
  RunOverMainWindow(&form);
  const std::wstring name = form.GetListName();
  if (name.empty())
    return -1;
  return lists->AddPlaylist(name);
}

void ShowRenameListForm(std::shared_ptr<Playlist> playlist) {
  PlaylistManager* lists = CurrentOperationServices().lists;
  if (!lists || !playlist)
    return;
  // Copied before the dialog runs, to tell afterwards whether the name changed. An unchanged or
  // empty name leaves the list untouched. The shared pointer taken by value keeps the playlist
  // alive while the dialog is open.
  const std::wstring old_name = playlist->GetName();
  NewListForm form(old_name, false, lists);
  RunOverMainWindow(&form);
  const std::wstring name = form.GetListName();
  if (!name.empty() && name != old_name)
    lists->ReplacePlaylistName(playlist->list_id(), name);
}

void ShowScanDriverForm() {
  const OperationServices& services = CurrentOperationServices();
  if (!services.lists || !services.songs) {
    NotBuilt(L"ScanDriverForm");
    return;
  }
  ScanDriverForm::Services scan;
  scan.files = LocalMusicFileTool::GetInstance();
  scan.lists = services.lists;
  scan.songs = services.songs;
  // The form writes its findings through pointers to these two, so they are declared outside its
  // scope. The inner block destroys the form before the results are applied, and they are applied
  // whatever the end code was.
  std::vector<long> missing;
  std::vector<std::wstring> found;
  {
    ScanDriverForm form(&missing, &found, scan);
    RunOverMainWindow(&form);
  }
  ScanDriverForm::ApplyResults(services.lists, missing, found);
  if (services.bring_main_to_front)
    services.bring_main_to_front();
}

int ShowSongInfoForm(long song_id) {
  return ShowSongInfoForm(song_id, -1);
}

int ShowSongInfoForm(long song_id, long list_id) {
  // Taken before the managers are checked; the early return below clears the flag again through
  // the destructor.
  OpenOnce once(&g_song_info_open);
  if (!once.entered())
    return kAlreadyOpen;
  const OperationServices& services = CurrentOperationServices();
  if (!services.songs)
    return NotBuilt(L"SongInfoForm");
  SongInfoForm::Services info;
  info.songs = services.songs;
  info.lists = services.lists;
  info.urls = services.urls;
  // The form gets the message loop of the song operation thread for its background work.
  info.worker =
      ThreadPool::GetInstance()->GetMessageLoop(ThreadPool::kOperateSongThread);
  SongInfoForm form(song_id, list_id, info);
  return RunOverMainWindow(&form);
}

int ShowUserLoginForm(int mode) {
  OpenOnce once(&g_login_open);
  if (!once.entered())
    return kAlreadyOpen;
  UserManager* users = CurrentOperationServices().users;
  if (!users)
    return NotBuilt(L"UserLoginForm");
  UserLoginForm form(mode, users);
  return RunOverMainWindow(&form);
}

int ShowAboutMeForm() {
  OpenOnce once(&g_about_me_open);
  if (!once.entered())
    return kAlreadyOpen;
  UserManager* users = CurrentOperationServices().users;
  if (!users)
    return NotBuilt(L"AboutMeForm");
  AboutMeForm form(users);
  return RunOverMainWindow(&form);
}

int ShowConfigForm(int page) {
  OpenOnce once(&g_config_open);
  if (!once.entered())
    return kAlreadyOpen;
  const OperationServices operations = CurrentOperationServices();
  ConfigServices services;
  services.users = operations.users;
  // Without a download manager clean_cache stays unset. The lambda keeps a bare pointer, so the
  // manager must outlive the dialog.
  if (DownloadManager* downloads = operations.downloads)
    services.clean_cache = [downloads] { downloads->CleanCached(); };
  // Login has a flag of its own, so it can open on top of the settings dialog, but not twice.
  services.login = [] { return ShowUserLoginForm(0); };
  services.upgrade = UpgradeManager::GetInstance();
  // Passes true so that a check made from the settings also answers when there is nothing newer.
  services.show_upgrade_result = [](std::shared_ptr<LastestVersionInfo> info) {
    ShowUpgradeResult(true, info);
  };
  services.open_url = operations.open_url;
  ConfigForm form(page, services);
  return RunOverMainWindow(&form);
}

// ShareSongItem shows the order: singer, media link, song id, title. The -1 fills the second id,
// which just the channel song form uses.
void ShowShareSongForm(const std::wstring& text_a,
                       const std::wstring& text_b,
                       long id,
                       const std::wstring& text_c) {
  RunShareForm(text_a, text_b, text_c, id, -1, ShareForm::kSong);
}

void ShowSharePlaylistForm(const std::wstring& text_a,
                           const std::wstring& text_b,
                           long id,
                           const std::wstring& text_c) {
  RunShareForm(text_a, text_b, text_c, id, -1, ShareForm::kPlaylist);
}

// The name comes first here, unlike in the two functions above. All the texts have one type, so a
// swapped call would still compile.
void ShowShareChannelForm(const std::wstring& text_c,
                          const std::wstring& text_b,
                          long id) {
  RunShareForm(L"", text_b, text_c, id, -1, ShareForm::kChannel);
}

void ShowShareChannelSongForm(const std::wstring& text_a,
                              const std::wstring& text_b,
                              const std::wstring& text_c,
                              long channel_id,
                              long id) {
  // The song's id goes before the channel's here, the reverse of this function's own parameters;
  // both are long, so the compiler would not notice a swap.
  RunShareForm(text_a, text_b, text_c, id, channel_id, ShareForm::kChannelSong);
}

int ShowSearchLyricForm() {
  OpenOnce once(&g_search_lyric_open);
  const OperationServices& services = CurrentOperationServices();
  // -1 means no current song, also when the hook is missing. That case returns kAlreadyOpen, the
  // same code as a dialog that is open.
  const long song_id = services.current_song ? services.current_song() : -1;
  if (!once.entered() || song_id == -1)
    return kAlreadyOpen;
  if (!services.songs)
    return NotBuilt(L"SearchLyricForm");
  SearchLyricForm form(song_id, LyricManager::GetInstance(), services.songs);
  return RunOverMainWindow(&form);
}

void ShareSongItem(long song_id) {
  SongItemCenter* songs = CurrentOperationServices().songs;
  SongItemPtr song = songs ? songs->FindSongItem(song_id) : nullptr;
  if (!song)
    return;
  // The form gets the song's MusicId, not the id the song was looked up by, and an empty link.
  ShowShareSongForm(song->Singer, L"", song->MusicId, song->Title);
}

void ShareRadioSong(long song_id, long channel_id) {
  const OperationServices& services = CurrentOperationServices();
  SongItemPtr song =
      services.songs ? services.songs->FindSongItem(song_id) : nullptr;
  if (!song)
    return;
  // Stays empty when there is no url manager or it knows no address for the song; the dialog opens
  // all the same.
  std::wstring url;
  if (services.urls) {
    SongUrlCenter::ItemPtr item =
        services.urls->FindPlayOnlineUrl(song_id, false);
    if (item)
      url = item->Url;
  }
  // Uses MusicId2, where ShareSongItem uses MusicId.
  ShowShareChannelSongForm(song->Singer, url, song->Title, channel_id,
                           song->MusicId2);
}

void ShowUpgradeResult(bool report_when_current,
                       std::shared_ptr<LastestVersionInfo> info) {
  if (!info)
    return;
  // Only a strictly higher number counts as new: with 12 installed, 13 brings the question, while
  // 12 or 11 counts as current. The return after the question also covers a declined update, so
  // the message that the program is current cannot follow it.
  if (GetAppVersionNumber() < info->versionNumber) {
    if (MessageBox(L"升级提示", 1, L"发现新版本，点击确认将跳往下载页面！") ==
            1 &&
        CurrentOperationServices().open_url) {
      CurrentOperationServices().open_url(info->fileUrl);
    }
    return;
  }
  if (report_when_current)
    MessageBox(L"检查更新", 0, L"当前已为最新版本！");
}
