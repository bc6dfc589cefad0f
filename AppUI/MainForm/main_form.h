// The program's main window: the top bar, the play bar, the navigation and
// the content area as its four panels (their places come from the skin's
// "MainForm"), the windows beside it, the toasts and the tray icon. It
// wires its own parts to the managers (the managers are wired to each other
// before it is made), restores the last session at start and
// saves it on the way out; handles the tray, the global hot keys, the close
// request (hide to the tray or end, as the settings say) and the switch to
// the mini player. Panels not built yet are empty areas of their element.
// UI thread only.

#ifndef APPUI_MAINFORM_MAIN_FORM_H_
#define APPUI_MAINFORM_MAIN_FORM_H_

#include <functional>
#include <memory>
#include <string>

#include "AppUI/ContentPanel/music_lib_observer.h"
#include "ui_framework/core/windows/form.h"

class FileOpener;
class MainFormObservers;
class PlayControlPanel;
class PlayinglistDataAdapter;
class SecondaryFormHolder;
class TrayIcon;
class UIToastCenter;
class WebBridgeWiring;
class WindowProgressWatch;
struct LastestVersionInfo;

namespace velk_ui {
class Container;
}

class MainForm : public velk_ui::Form, public MusicLibObserver {
 public:
  static const wchar_t kClassName[];
  static const wchar_t kTitle[];
  // WM_HOTKEY's first id; eight keys follow it.
  static constexpr int kFirstHotKeyId = 0xB01C;
  static constexpr int kHotKeyCount = 8;

  // What the window reads and keeps of the last session; the program's by
  // default. An empty hook does nothing.
  struct Session {
    // 0 stays in the tray on close; anything else ends the program.
    std::function<int()> close_selection;
    // The managers' stored data, loaded once the window hears them (the
    // program puts it together; a window alone loads nothing).
    std::function<void()> load_stored_data;
    std::function<void()> restore_play_state;
    std::function<void()> save_play_state;
    static Session Program();
  };

  MainForm();
  ~MainForm() override;
  MainForm(const MainForm&) = delete;
  MainForm& operator=(const MainForm&) = delete;

  // Once the window exists: the tray icon, the settings' hooks, the last
  // session.
  void OnCreated();
  void ApplyStartupState();
  // The last session's play order, lists and song, and the stored data's
  // loads; needs no window. Runs once; OnCreated runs it when nobody did.
  void StartSession();
  // Hides the window; unless |force| or the settings end the program, it
  // stays in the tray. Ending saves the session and ends the UI loop.
  void Close(bool force);
  // 0 the normal window (shown), 1 the mini player (the main window hidden).
  void SwitchWindowMode(int mode);
  int window_mode() const { return window_mode_; }
  // Adds the file to the song library and the playing list; with |play| it
  // plays.
  void OpenFile(const std::wstring& path, bool play);
  // For a file known to be opened soon: its songs are then made without
  // waiting for the opener to start.
  void PrepareToOpenFiles();

  // Hot key |index| (0 play or pause .. 7 desktop lyric lock).
  bool OnHotKey(int index);
  // The tray icon's mouse message; false, so the tray sees it too.
  bool OnTrayIconMessage(UINT mouse_message);
  void OnTrayMenuCommand(int id);

  // Shows (on top) or hides the desktop lyric and remembers it.
  void SetDesktopLyricVisible(bool visible);
  bool IsDesktopLyricVisible() const;
  // Locks the desktop lyric (the mouse passes through it) or unlocks it
  // (hovered at once), and remembers it.
  void SetDesktopLyricLocked(bool locked);
  bool IsDesktopLyricLocked() const;
  bool IsMiniFormVisible() const;
  void ShowPlayinglistPopup();

  // Once the playlists loaded: asks for a newer version when it is due.
  void StartUpgradeCheck();
  // Any thread.
  void OnNewVersionFinded(std::shared_ptr<LastestVersionInfo> info);

  void set_session(Session session) { session_ = std::move(session); }

  velk_ui::Container* top_panel() const { return top_panel_.get(); }
  PlayControlPanel* play_control_panel() const {
    return play_control_panel_.get();
  }
  velk_ui::Container* navigation_panel() const {
    return navigation_panel_.get();
  }
  velk_ui::Container* content_panel() const { return content_panel_.get(); }
  TrayIcon* tray_icon() const { return tray_icon_.get(); }
  // The pop-up, desktop lyric and mini windows beside this one.
  SecondaryFormHolder* secondary_forms() const { return holder_.get(); }
  // The playing list the play manager walks: the play bar's.
  std::shared_ptr<PlayinglistDataAdapter> GetPlayinglistAdapter();

  // velk_ui::Form:
  void BringToFront() override;
  bool HandleMessage(UINT message,
                     WPARAM wparam,
                     LPARAM lparam,
                     LRESULT* result) override;
  void PreCreateWindow(WNDCLASSW* window_class,
                       DWORD* style,
                       DWORD* ex_style) override;
  void OnShowWindow(bool shown) override;
  // The program's icon (107) as the window's big icon.
  void OnWindowCreated() override;

  // MusicLibObserver: the library showed its tab bar (0: the library's own
  // row selected in the navigation) or its search bar (1: no row selected);
  // either way the content area shows the library.
  void OnMusicLibraryNavigate(int bar) override;

 private:
  // The order the form ends in, the destructor's one step: the windows
  // beside this one, the tray icon, the toasts and every watcher that
  // points into the panels go first; the panels then leave the window, and
  // the members delete them last.
  void ShutDown();
  FileOpener* file_opener();
  void InitLayout();
  void ShowTrayMenu();
  void ChangeVolume(int delta);
  void SetPlayOrder(int mode);

  // Owned here, not by the container: declared first, they are deleted
  // after everything below, which ShutDown has let go of by then; the
  // container would delete them only after the window is gone.
  std::unique_ptr<velk_ui::Container> top_panel_;
  std::unique_ptr<PlayControlPanel> play_control_panel_;
  std::unique_ptr<velk_ui::Container> navigation_panel_;
  std::unique_ptr<velk_ui::Container> content_panel_;
  // Its windows go before this one.
  std::unique_ptr<SecondaryFormHolder> holder_;
  // The pages' calls answered and the managers' events passed to them while
  // the window exists.
  std::unique_ptr<WebBridgeWiring> web_bridge_;
  std::unique_ptr<UIToastCenter> toasts_;
  std::unique_ptr<TrayIcon> tray_icon_;
  std::unique_ptr<MainFormObservers> observers_;
  std::unique_ptr<WindowProgressWatch> progress_watch_;
  // Made by the first file opened.
  std::unique_ptr<FileOpener> file_opener_;
  Session session_;
  int window_mode_ = 0;
  bool session_started_ = false;
};

// The one main form of the process while it exists; the modal parent of
// dialogs. Null before the form is made and after it is gone.
extern MainForm* g_mainForm;

// The volume a volume hot key leaves: -1 when the key does nothing (up at
// 100, down at 0), else |volume| + |delta| within 0..100.
int VolumeAfterHotKey(int volume, int delta);

// Asks the upgrade service when the configured interval has passed since
// the last check (every start for an interval of 0 or less); |now| in
// seconds since 1970.
bool UpgradeCheckDue(int interval_days, int64_t last_check, int64_t now);
// The start's upgrade check: when it is due by the settings' interval and
// last check, notes |now| as the last check and runs |check|.
void CheckUpgradeWhenDue(int64_t now, const std::function<void()>& check);

#endif  // APPUI_MAINFORM_MAIN_FORM_H_
