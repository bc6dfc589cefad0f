// The skinned top-level window: borderless (its whole area is client
// area), drawing the skin background, an optional frame picture and its
// title; moved by dragging its own surface (taking docked windows along),
// resized from the skin's border bands, maximized and restored by double
// click, layered while the skin is translucent.

#ifndef UI_FRAMEWORK_CORE_WINDOWS_FORM_H_
#define UI_FRAMEWORK_CORE_WINDOWS_FORM_H_

#include <functional>
#include <vector>

#include "ui_framework/core/windows/window_container.h"

namespace velk_ui {

class Form : public WindowContainer {
 public:
  typedef std::function<void(bool shown)> VisibilityListener;

  Form();
  ~Form() override;

  virtual void DrawBackground(Canvas* canvas);
  virtual void OnShowWindow(bool shown);

  bool HandleMessage(UINT message,
                     WPARAM wparam,
                     LPARAM lparam,
                     LRESULT* result) override;
  void Paint(Canvas* canvas) override;
  void ApplySkin(bool layout, SkinItem* item) override;
  void PreCreateWindow(WNDCLASSW* window_class,
                       DWORD* style,
                       DWORD* ex_style) override;
  void SetVisible(bool visible) override;
  bool OnMouseDown(const MouseEvent& event) override;
  bool OnMouseMove(const MouseEvent& event) override;
  bool OnMouseUp(const MouseEvent& event) override;
  void OnDoubleClick(int x, int y) override;
  const char* GetTypeName() const override;

  void AddDockedWindow(HWND hwnd);
  void DisableMaximize();
  void Maximize();
  void Restore();
  // The press point (screen) and the docked windows' places at the start
  // of a caption drag.
  void RememberDragStart(POINT press);
  // The caption drag on a mouse move: after the system's drag detection,
  // moves the window and its docked windows while the left button is held.
  bool OnCaptionMouse(const MouseEvent& event);
  // After a window-state notice (UIM_WINDOWSTATE): 0 restored, 1
  // maximized, 2 minimized. Nothing here.
  virtual void OnWindowStateChanged(int state);
  int window_state() const { return window_state_; }
  // The hit-test code of a screen point: border bands by "FrameBorders"
  // plus "ClipSep".
  int HitTestBorders(POINT screen) const;

  void set_visibility_listener(VisibilityListener listener) {
    visibility_listener_ = std::move(listener);
  }
  void set_draw_caption(bool draw) { draw_caption_ = draw; }
  bool resizable() const { return resizable_; }
  bool dragging() const { return dragging_; }
  uint32_t skin_color() const { return skin_color_; }

  // The union of all monitors' rectangles.
  static RECT VirtualScreen();

 protected:
  // The cursor a caption drag follows, given where it is: the windows move
  // by its distance from the drag's start. As is here.
  virtual POINT CorrectDragPoint(POINT cursor) const;
  // The cursor at the drag's start, and where |hwnd| (a docked window,
  // the form itself included) stood then; false for other windows.
  POINT drag_start() const { return drag_start_; }
  bool DockedStart(HWND hwnd, POINT* top_left) const;

 private:
  struct Docked {
    HWND hwnd;
    int x;
    int y;
  };

  bool UpdateResizeCursor(int hit);
  void OnNcLButtonDown(int hit, LPARAM lparam);
  void OnGetMinMaxInfo(MINMAXINFO* info);
  void RememberDockedPositions();
  void MoveDockedWindows(POINT cursor);
  void EndDrag();

  const Bitmap* skin_background_ = nullptr;
  uint32_t skin_color_ = 0;
  POINT drag_start_ = {0, 0};
  bool draw_caption_ = true;
  std::vector<Docked> docked_;
  bool resizable_ = true;
  VisibilityListener visibility_listener_;
  bool dragging_ = false;
  int window_state_ = 0;
};

}  // namespace velk_ui

#endif  // UI_FRAMEWORK_CORE_WINDOWS_FORM_H_
