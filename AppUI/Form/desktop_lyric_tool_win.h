// The bar of buttons over the top edge of the desktop lyric window while
// the mouse rests on that window: the main window, previous, play or pause,
// next, a larger or smaller lyric, the lyric settings, the lyric half a
// second earlier or later or back to its own timing, a new lyric search,
// lock and close. Its window is owned by the lyric window's and drags it
// along. UI thread only.

#ifndef APPUI_FORM_DESKTOP_LYRIC_TOOL_WIN_H_
#define APPUI_FORM_DESKTOP_LYRIC_TOOL_WIN_H_

#include <stdint.h>

#include <functional>
#include <vector>

#include "core/playcontrol/play_event_observer.h"
#include "ui_framework/core/windows/form.h"

class ConfigEx;
class DesktopLyricForm;

namespace velk_ui {
class CheckBoxButton;
}

// What the bar's buttons do outside the lyric window.
struct DesktopLyricActions {
  std::function<void()> show_main_form;
  std::function<void()> play_prev;
  std::function<void()> play_pause;
  std::function<void()> play_next;
  std::function<void()> open_lyric_settings;
  std::function<void()> search_lyric;
  // A change of the playing lyric's offset; 0 restores the file's own.
  std::function<void(int32_t change)> set_lyric_offset;
  std::function<void(bool locked)> set_locked;
  std::function<void(bool visible)> set_visible;

  // The program's player, lyric service and main window.
  static DesktopLyricActions Program(DesktopLyricForm* form, ConfigEx* config);
};

class DesktopLyricToolWin : public velk_ui::Form, public PlayEventObserver {
 public:
  // Font sizes the buttons step between.
  static constexpr int kMinFontSize = 14;
  static constexpr int kMaxFontSize = 48;

  DesktopLyricToolWin(ConfigEx* config, DesktopLyricActions actions);
  ~DesktopLyricToolWin() override;

  void set_lyric_window(DesktopLyricForm* window) { lyric_window_ = window; }
  void set_actions(DesktopLyricActions actions) {
    actions_ = std::move(actions);
  }

  // Shown while the lyric window is hovered.
  void UpdateVisibility();
  // Centred over the lyric window, 3 pixels below its top.
  void UpdatePosition();
  // The lyric font two pixels larger or smaller, within 14..48.
  void ChangeFontSize(bool larger);
  void SetPlayButtonState(bool playing);

  // The button of an element name; null for others.
  velk_ui::Control* button(const char* name) const;
  velk_ui::CheckBoxButton* play_button() const { return play_; }

  // velk_ui::Form:
  bool HandleMessage(UINT message,
                     WPARAM wparam,
                     LPARAM lparam,
                     LRESULT* result) override;
  void PreCreateWindow(WNDCLASSW* window_class,
                       DWORD* style,
                       DWORD* ex_style) override;

  // PlayEventObserver:
  void OnWillPlayStream(long song_id) override;
  void OnStarted(long song_id) override;
  void OnPaused(long song_id) override;
  void OnPlaying(long song_id) override;
  void OnStopped(long song_id) override;
  void OnFinished(long song_id) override;

 private:
  // velk_ui::Form: keeps the dragged lyric window inside the union of the
  // monitors vertically, the bar on it.
  POINT CorrectDragPoint(POINT cursor) const override;

  void OnButtonClicked(velk_ui::Control* sender);
  // The close button's action: hide the lyric window, end its hover.
  void CloseLyricWindow();

  DesktopLyricForm* lyric_window_ = nullptr;  // Owns this bar.
  ConfigEx* const config_;
  DesktopLyricActions actions_;
  // Children of the form, which owns them.
  std::vector<velk_ui::Control*> buttons_;
  velk_ui::CheckBoxButton* play_ = nullptr;
};

#endif  // APPUI_FORM_DESKTOP_LYRIC_TOOL_WIN_H_
