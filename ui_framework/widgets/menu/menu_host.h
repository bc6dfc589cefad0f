// The top-most, never-activated pop-up window of one open menu level. It
// holds the level's scroll frame, turns its mouse messages into calls of
// the menu controller, holds the mouse capture for the whole menu (the
// first level does), and gives the menu the pictures of its skin class
// "MenuWnd". It deletes itself once its window is gone.

#ifndef UI_FRAMEWORK_WIDGETS_MENU_MENU_HOST_H_
#define UI_FRAMEWORK_WIDGETS_MENU_MENU_HOST_H_

#include "ui_framework/core/windows/window_container.h"

namespace velk_ui {

class MenuController;
class MenuScrollViewContainer;
class MouseEvent;
class SubmenuView;

class MenuHost : public WindowContainer {
 public:
  static const wchar_t kMenuClassName[];

  explicit MenuHost(SubmenuView* submenu);

  // Creates the window at |bounds| (grown by the frame picture's borders)
  // and shows it.
  void Init(Window* owner,
            const RECT& bounds,
            MenuScrollViewContainer* frame,
            bool take_capture);
  void ShowMenuHost(bool take_capture);
  void HideMenuHost();
  // Hides and destroys the window; the host is deleted with it.
  void DestroyMenuHost();
  // The window exists, or was made again under the owner.
  bool EnsureWindow();
  MenuController* GetController();
  bool IsMenuHostVisible() const;

  // The level shown in a live menu window of this thread; null for any
  // other window.
  static SubmenuView* SubmenuOfWindow(HWND hwnd);

  const char* GetTypeName() const override;
  void SetBounds(const RECT* rect) override;
  bool HandleMessage(UINT message,
                     WPARAM wparam,
                     LPARAM lparam,
                     LRESULT* result) override;
  void ApplySkin(bool layout, SkinItem* item) override;
  void PreCreateWindow(WNDCLASSW* window_class,
                       DWORD* style,
                       DWORD* ex_style) override;
  bool PreTranslateMessage(UINT message,
                           WPARAM wparam,
                           LPARAM lparam,
                           LRESULT* result) override;
  void OnFinalMessage(HWND hwnd) override;

 private:
  ~MenuHost() override;

  bool CreateUnderOwner();
  void OnCaptureLost();
  // Hands a press, move or release to what lies under it.
  bool ForwardToView(SubmenuView* view, POINT screen, bool* found);
  void OnHostMousePress(const MouseEvent& event);
  void OnHostMouseMove(const MouseEvent& event);
  void OnHostMouseRelease(const MouseEvent& event);
  // The control of |view| under |screen|, as its handler answers it.
  static Control* HandlerAt(SubmenuView* view, POINT screen);

  Window* owner_ = nullptr;
  SubmenuView* submenu_;
  MenuScrollViewContainer* frame_ = nullptr;
  bool destroying_ = false;
  bool in_transition_ = false;
  bool press_accepted_ = false;
  int last_mouse_x_ = -1;
  int last_mouse_y_ = -1;
  Control* hovered_control_ = nullptr;
};

}  // namespace velk_ui

#endif  // UI_FRAMEWORK_WIDGETS_MENU_MENU_HOST_H_
