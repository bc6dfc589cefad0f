// A control with a native child window of its own inside its window, so a
// foreign window (an embedded browser) can live in the skinned layout. The
// control paints its own background ("WinBack" as a nine-grid around
// "WinBackSep", or "WinBackColor") and keeps the hosted window sized to
// itself. Its window is made when the owning window is.

#ifndef UI_FRAMEWORK_CORE_CONTROLS_WINDOW_CONTROL_H_
#define UI_FRAMEWORK_CORE_CONTROLS_WINDOW_CONTROL_H_

#include <vector>

#include "ui_framework/core/base/message_window.h"
#include "ui_framework/core/base/native_window.h"
#include "ui_framework/core/controls/control.h"
#include "ui_framework/core/drawing/bitmap.h"

namespace velk_ui {

class WindowControl : public Window, public Control, public NativeWindowOwner {
 public:
  static const wchar_t kClassName[];

  WindowControl();
  ~WindowControl() override;

  // Window face.
  HWND GetHwnd() const override { return hwnd_; }
  // |parent| null: the owning window's window.
  bool Create(HWND parent) override;
  void SyncNativeWindow() override;
  // Visible up to the first WindowContainer, whose window is shown.
  virtual bool IsWindowShown();
  // Between the owning window's client coordinates and the parent's.
  virtual void WindowToParent(POINT* point);
  virtual void ParentToWindow(POINT* point);
  virtual void GetCreateStyles(UINT* class_style,
                               DWORD* style,
                               DWORD* ex_style);

  void AttachHostedWindow(HWND child);
  void FitHostedWindow();
  HWND hosted_window() const { return hosted_; }
  // The foreign windows hosted in this process.
  static const std::vector<HWND>& HostedWindows();

  void SetBounds(const RECT* rect) override;
  void SetVisible(bool visible) override;
  void SetEnabled(bool enabled) override;
  void Invalidate(const RECT* rect) override;
  bool HandleMessage(UINT message,
                     WPARAM wparam,
                     LPARAM lparam,
                     LRESULT* result) override;
  bool OnMouseWheel(const MouseEvent& event) override;
  bool OnMouseHWheel(const MouseEvent& event) override;
  void ApplySkin(bool layout, SkinItem* item) override;
  void OnWindowCreated() override;
  const char* GetTypeName() const override;
  bool OwnsNativeWindow() const override { return true; }

 private:
  // NativeWindowOwner:
  bool HandleNativeMessage(HWND hwnd,
                           UINT message,
                           WPARAM wparam,
                           LPARAM lparam,
                           LRESULT* result) override;
  void OnNativeWindowCreated(HWND hwnd) override;
  void OnNativeWindowDestroyed(HWND hwnd) override;
  void PaintBackground();

  HWND hwnd_ = nullptr;
  HWND hosted_ = nullptr;
  const Bitmap* background_ = nullptr;
  RECT background_center_ = {0, 0, 0, 0};
  bool has_background_center_ = false;
  uint32_t background_color_ = 0xFF000000;
};

}  // namespace velk_ui

#endif  // UI_FRAMEWORK_CORE_CONTROLS_WINDOW_CONTROL_H_
