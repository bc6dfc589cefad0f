// The program in the desktop's notification area and task bar: the
// notification icon with its callback message "WM_TRAYICON" and the
// balloons of the shutdown and stop-play timers, the main window's title
// following the playing song, and, where the desktop window manager's
// module loads, three preview buttons (previous, play or pause, next) with
// the preview picture. Owned by the main form, which forwards every window
// message to HandleMessage and handles the icon's mouse messages itself.
// UI thread only.
//
// The song operations, the play state helper and the application bitmap
// list it uses come with the main window; until then the main form hands
// them in as Calls (an empty one does nothing).

#ifndef TRAY_ICON_TRAY_ICON_H_
#define TRAY_ICON_TRAY_ICON_H_

#include <stdint.h>

#include <functional>
#include <memory>
#include <string>

#include "core/Config/config_timer_notify.h"
#include "core/photo/photo_event_observer.h"
#include "core/playcontrol/play_event_observer.h"
#include "platform/dwm.h"
#include "platform/shell.h"
#include "platform/taskbar.h"
#include "ui_framework/core/drawing/bitmap.h"

class TrayIcon : public PlayEventObserver,
                 public PhotoEventObserver,
                 public ConfigTimerNotify {
 public:
  struct Calls {
    // The song operations of the preview buttons.
    std::function<void()> play_previous;
    std::function<void()> toggle_play_pause;
    std::function<void()> play_next;
    // The play state helper: the queue's type (1 a radio channel), the
    // current song's and queue's ids.
    std::function<int()> queue_type;
    std::function<long()> current_song_id;
    std::function<int64_t()> current_queue_id;
    // The application bitmap list's default preview picture.
    std::function<velk_ui::Bitmap()> default_picture;
    // A song's text for titles: its title, " - " and its singer.
    std::function<std::wstring(long song_id, bool* found)> song_text;
  };

  TrayIcon();
  ~TrayIcon();
  TrayIcon(const TrayIcon&) = delete;
  TrayIcon& operator=(const TrayIcon&) = delete;

  void set_calls(Calls calls) { calls_ = std::move(calls); }

  // Registers the tray messages, loads "dwmapi.dll" (and, where it loads,
  // the task bar's messages and entry points), then adds the icon.
  void Init(HWND main_window);
  // Adds the notification icon (program icon 154).
  void AddIcon();
  // The tray's part of the main window's messages; true when handled.
  bool HandleMessage(UINT msg, WPARAM wparam, LPARAM lparam, LRESULT* result);

  void PrepareThumbButtons();
  void AddThumbButtons();
  void SendIconicThumbnail(const velk_ui::Bitmap& bitmap);

  // The record the icon was added with (the main form removes it with it).
  NOTIFYICONDATAW* notify_data() { return &notify_data_; }
  // Whether the desktop shows the icon: closing to a tray that nothing
  // shows would leave no way back to the window.
  bool shown_in_notification_area() const { return shown_; }

  // The registered "WM_TRAYICON" (0 until Init).
  static UINT tray_message();

  // ConfigTimerNotify: the balloons.
  void OnShutdownSoon(int seconds) override;
  void OnShutdownNow() override;
  void OnPlayStopped() override;

  // PlayEventObserver.
  void OnWillPlaySongChanged(long new_song_id, long old_song_id) override;
  void OnPlayQueueChanged(long queue_id, int queue_type) override;
  void OnWillPlayFile(long song_id) override;
  void OnWillPlayStream(long song_id) override;
  void OnPlaying(long song_id) override;
  void OnPaused(long song_id) override;
  void OnStopped(long song_id) override;
  void OnFinished(long song_id) override;

  // PhotoEventObserver.
  void OnPhotoDownloadEnd(int64_t id,
                          const std::wstring& path,
                          bool success,
                          PhotoType type) override;

 private:
  void ShowBalloon(const wchar_t* text);
  // Button 1 as the pause or the play variant, when the task bar is there.
  void ShowPlayButton(bool pause);

  HWND main_window_ = nullptr;
  HMODULE dwmapi_ = nullptr;
  ITaskbarList4* taskbar_list_ = nullptr;
  DwmInvalidateIconicBitmapsProc invalidate_iconic_bitmaps_ = nullptr;
  DwmSetWindowAttributeProc set_window_attribute_ = nullptr;
  DwmSetIconicThumbnailProc set_iconic_thumbnail_ = nullptr;
  THUMBBUTTON buttons_[3] = {};
  THUMBBUTTON play_button_ = {};
  THUMBBUTTON pause_button_ = {};
  HICON icon_ = nullptr;
  NOTIFYICONDATAW notify_data_ = {};
  std::unique_ptr<velk_ui::Bitmap> picture_;
  int thumbnail_size_ = 0;
  std::wstring title_;
  bool shown_ = false;
  Calls calls_;
};

#endif  // TRAY_ICON_TRAY_ICON_H_
