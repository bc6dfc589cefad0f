// The program's main window: the top bar, the play bar, the navigation and
// the content area as its four panels (their places come from the skin's
// "MainForm"), the tray icon, and the close request, which hides the
// window to the tray or ends the program as the settings say. Panels not
// built yet are empty areas of their element. UI thread only.

#ifndef APPUI_MAINFORM_MAIN_FORM_H_
#define APPUI_MAINFORM_MAIN_FORM_H_

#include <functional>
#include <memory>
#include <string>

#include "ui_framework/core/windows/form.h"

class PlayinglistDataAdapter;
class SecondaryFormHolder;
class TrayIcon;
class WebBridgeWiring;

namespace velk_ui {
class Container;
}

class MainForm : public velk_ui::Form {
 public:
  static const wchar_t kClassName[];
  static const wchar_t kTitle[];

  // Where the close request goes once the window is hidden: 0 stays in the
  // tray, anything else ends the program. Read at each close.
  typedef std::function<int()> CloseSelection;

  MainForm();
  ~MainForm() override;
  MainForm(const MainForm&) = delete;
  MainForm& operator=(const MainForm&) = delete;

  // Once the window exists: the tray icon and the window's look.
  void OnCreated();
  // Hides the window; unless |force| and the selection keeps the program in
  // the tray, ends the UI loop.
  void Close(bool force);
  // 0 the normal window (shown), 1 the mini player (the main window hidden).
  void SwitchWindowMode(int mode);
  // Shows (on top) or hides the desktop lyric and remembers it.
  void SetDesktopLyricVisible(bool visible);
  // Locks the desktop lyric (the mouse passes through it) or unlocks it
  // (hovered at once), and remembers it.
  void SetDesktopLyricLocked(bool locked);
  // The pop-up, desktop lyric and mini windows beside this one.
  SecondaryFormHolder* secondary_forms() const { return holder_.get(); }
  int window_mode() const { return window_mode_; }
  // Adds the file to the song library and plays it.
  void OpenFile(const std::wstring& path);

  void set_close_selection(CloseSelection selection) {
    close_selection_ = std::move(selection);
  }

  velk_ui::Container* top_panel() const { return top_panel_.get(); }
  velk_ui::Container* play_control_panel() const {
    return play_control_panel_.get();
  }
  velk_ui::Container* navigation_panel() const {
    return navigation_panel_.get();
  }
  velk_ui::Container* content_panel() const { return content_panel_.get(); }
  TrayIcon* tray_icon() const { return tray_icon_.get(); }
  // The playing list the play manager walks (made on first use).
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

 private:
  void InitLayout();

  // Owned here, not by the container: the panels outlive their removal
  // from the tree while the form is torn down.
  std::unique_ptr<velk_ui::Container> top_panel_;
  std::unique_ptr<velk_ui::Container> play_control_panel_;
  std::unique_ptr<velk_ui::Container> navigation_panel_;
  std::unique_ptr<velk_ui::Container> content_panel_;
  std::unique_ptr<TrayIcon> tray_icon_;
  // Its windows go before this one.
  std::unique_ptr<SecondaryFormHolder> holder_;
  // The pages' calls answered and the managers' events passed to them while
  // the window exists.
  std::unique_ptr<WebBridgeWiring> web_bridge_;
  std::shared_ptr<PlayinglistDataAdapter> playinglist_;
  CloseSelection close_selection_;
  int window_mode_ = 0;
};

// The one main form of the process while it exists; the modal parent of
// dialogs. Null before the form is made and after it is gone.
extern MainForm* g_mainForm;

#endif  // APPUI_MAINFORM_MAIN_FORM_H_
