// The program's one tooltip: a layered, click-through, top-most popup
// showing the tooltip text of the control under the mouse on the skin's
// "TipsBack" picture. It fades in after 400 ms, stays ten seconds and fades
// out, driven by a job of the animator. UI thread only.

#ifndef UI_FRAMEWORK_CORE_WINDOWS_HINT_WINDOW_H_
#define UI_FRAMEWORK_CORE_WINDOWS_HINT_WINDOW_H_

#include <memory>
#include <string>

#include "ui_framework/core/animation/animator.h"
#include "ui_framework/core/base/message_window.h"
#include "ui_framework/core/base/native_window.h"
#include "ui_framework/core/drawing/bitmap.h"

namespace velk_ui {

class Canvas;
class Control;
class DIBCanvas;
class HintWindow;

// The tip's timing: hidden for 400 ms, fading in for 300, shown until
// 10.7 s, fading out until 11.2 s, then hidden and finished.
class HintAnimate : public AnimateJob {
 public:
  explicit HintAnimate(HintWindow* window);
  void Step() override;

  static const DWORD kDelay = 400;
  static const DWORD kFadeIn = 300;
  static const DWORD kShownUntil = 10700;
  static const DWORD kFadeOut = 500;

 private:
  HintWindow* window_;
};

class HintWindow : public Window, public NativeWindowOwner {
 public:
  static const wchar_t kClassName[];

  // The process's tooltip, made on first use; Shutdown deletes it.
  static HintWindow* Instance();
  static HintWindow* Current();
  static void Shutdown();

  HWND GetHwnd() const override { return hwnd_; }
  bool Create(HWND parent) override;
  // The background becomes the skin's "TipsBack" picture.
  virtual void ReloadSkin(bool reload);
  virtual bool HandleMessage(UINT message,
                             WPARAM wparam,
                             LPARAM lparam,
                             LRESULT* result);
  virtual void Draw(Canvas* canvas);

  // The trackers' entry point: |text| for |control| at a screen point;
  // empty text hides the tip.
  void Update(const std::wstring& text, POINT point, Control* control);
  // Hides a visible tip at once and stops its animation.
  void Hide();
  void SetAlpha(BYTE alpha);
  BYTE alpha() const { return alpha_; }
  const std::wstring& text() const { return text_; }
  Control* current_control() const { return control_; }
  const Bitmap* background() const { return background_; }
  HintAnimate* animation() const { return animation_.get(); }
  // Where the tip goes for the current text and point (screen).
  RECT ComputePlacement() const;
  bool IsShown() const;
  // Shows the window at its placement without activating it.
  void ShowAtPlacement();

 private:
  HintWindow();
  ~HintWindow() override;

  // NativeWindowOwner:
  bool HandleNativeMessage(HWND hwnd,
                           UINT message,
                           WPARAM wparam,
                           LPARAM lparam,
                           LRESULT* result) override;
  void OnNativeWindowCreated(HWND hwnd) override;
  void OnNativeWindowDestroyed(HWND hwnd) override;
  void OnPaint();
  // Reads the skin again when its pictures were freed since the last read.
  void RefreshSkin();

  HWND hwnd_ = nullptr;
  std::shared_ptr<HintAnimate> animation_;
  Control* control_ = nullptr;
  std::wstring text_;
  POINT point_ = {0, 0};
  const Bitmap* background_ = nullptr;
  int skin_generation_ = -1;
  BYTE alpha_ = 0;
  bool redraw_ = false;
  std::unique_ptr<DIBCanvas> canvas_;
};

}  // namespace velk_ui

#endif  // UI_FRAMEWORK_CORE_WINDOWS_HINT_WINDOW_H_
