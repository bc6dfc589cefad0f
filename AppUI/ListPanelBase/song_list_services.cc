/*
 * Fills a SongListServices with the running program's own managers, song operations, dialogs and
 * menu runners. Where a function's signature matches its hook it is assigned directly; elsewhere a
 * small lambda reorders arguments, adds a fixed one or turns an out-parameter into a return value.
 * The manager singletons inside the lambdas are fetched when a hook runs, not when Program builds
 * the struct.
 */
#include "AppUI/ListPanelBase/song_list_services.h"

#include <memory>
#include <utility>

#include "AppControl/menu/menu.h"
#include "AppControl/play_state/play_state_helper.h"
#include "AppUI/Form/message_box_window.h"
#include "AppUI/MainForm/dialog_launchers.h"
#include "AppUI/MainForm/song_operations.h"
#include "common/path_util.h"
#include "core/download/download_manager.h"
#include "core/songcenter/local_music_file_tool.h"
#include "core/statistics/stat_manager.h"
#include "ui_framework/core/base/message_window.h"

namespace {

// The report action of the list panels' usage events.
const int kStatAction = 3;

// Lets a plain callback stand where the scan wants a notify object. The callback runs on whichever
// thread reports the file.
class FoundFileRelay : public ScanLocalFileNotify {
 public:
  explicit FoundFileRelay(std::function<void(const std::wstring&)> found)
      : found_(std::move(found)) {}
  void OnFileFound(const std::wstring& path) override { found_(path); }

 private:
  std::function<void(const std::wstring&)> found_;
};

HWND OwnerWindow(velk_ui::Window* owner) {
  return owner ? owner->GetHwnd() : nullptr;
}

}  // namespace

SongListServices SongListServices::Program() {
  SongListServices services;
  services.adapters = ListAdapterServices::Program();
  services.state = PlayStateHelper::GetInstance();
  services.add_to_playing_list = &AddSongsToPlayingList;
  services.add_to_playlist = &AddSongsToPlaylist;
  services.add_files_to_playlist = [](long list_id,
                                      const std::vector<std::wstring>& paths) {
    // The callee takes a pointer to a vector it may change, while the hook promises its caller a
    // const list, hence the copy.
    std::vector<std::wstring> files = paths;
    AddSongFilesToPlaylist(list_id, &files);
  };
  services.download = [](const std::vector<long>& ids) {
    DownloadManager::GetInstance()->DownloadSongList(ids);
  };
  services.ask = &MessageBoxWindow::ShowTip;
  services.new_list = &ShowNewListForm;
  // ShowSongInfoForm is overloaded, so its bare name could not be assigned; the lambda picks the
  // two-argument form and drops the end code.
  services.song_info = [](long song_id, long list_id) {
    ShowSongInfoForm(song_id, list_id);
  };
  services.share_song = &ShareSongItem;
  services.scan_drives = &ShowScanDriverForm;
  services.choose_folder = [](velk_ui::Window* owner) {
    // The dialog's own result is not looked at: a string left empty is the answer for a cancelled
    // choice.
    std::wstring folder;
    LocalMusicFileTool::GetInstance()->ShowSelectFolderDialog(
        OwnerWindow(owner), &folder);
    return folder;
  };
  services.choose_files = [](velk_ui::Window* owner) {
    std::vector<std::wstring> paths;
    LocalMusicFileTool::GetInstance()->ShowAddFilesDialog(OwnerWindow(owner),
                                                          &paths);
    return paths;
  };
  // Nothing here waits for the scan to end, so whatever the callback captures must stay valid
  // after this hook returns.
  services.scan_folder = [](const std::wstring& folder,
                            std::function<void(const std::wstring&)> found) {
    LocalMusicFileTool::GetInstance()->ScanDirectories(
        folder, std::make_shared<FoundFileRelay>(std::move(found)));
  };
  services.show_file = [](const std::wstring& path) {
    ShowFileInExplorer(path);
  };
  services.stat_count = [](int event) {
    StatManager::GetInstance()->StatCount(event, kStatAction);
  };
  services.menu_sources = MenuSources::Program();
  services.show_menu_at = &ShowMenuAtPoint;
  services.show_menu_below = [](Menu* menu, velk_ui::Control* below,
                                velk_ui::Window* owner) {
    ShowMenuBelowControl(below, menu, owner);
  };
  return services;
}
