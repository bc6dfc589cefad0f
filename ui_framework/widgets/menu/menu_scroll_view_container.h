// The frame around a submenu in its host window: an up and a down scroll
// button, shown only when the submenu is taller than the frame, around a
// viewport whose only child is the submenu view.

#ifndef UI_FRAMEWORK_WIDGETS_MENU_MENU_SCROLL_VIEW_CONTAINER_H_
#define UI_FRAMEWORK_WIDGETS_MENU_MENU_SCROLL_VIEW_CONTAINER_H_

#include "ui_framework/widgets/menu/pseudo_view.h"

namespace velk_ui {

class SubmenuView;

class MenuScrollViewContainer : public internal::PseudoView {
 public:
  class MenuScrollView : public internal::PseudoView {
   public:
    explicit MenuScrollView(SubmenuView* child);
    ~MenuScrollView() override;

    void SetBounds(const RECT* rect) override;
    void ScrollRectToVisible(const RECT& rect) override;
  };

  explicit MenuScrollViewContainer(SubmenuView* submenu);
  ~MenuScrollViewContainer() override;

  // The submenu is going: out of the viewport, which must not delete it.
  void DetachSubmenu();

  RECT GetInsets() const override;
  SIZE GetPreferredSize() override;
  void Layout(const RECT& bounds) override;

  internal::PseudoView* scroll_up_button() const { return up_; }
  internal::PseudoView* scroll_down_button() const { return down_; }
  MenuScrollView* scroll_view() const { return viewport_; }
  SubmenuView* submenu() const { return submenu_; }

 private:
  internal::PseudoView* up_;
  internal::PseudoView* down_;
  MenuScrollView* viewport_;
  SubmenuView* submenu_;
};

}  // namespace velk_ui

#endif  // UI_FRAMEWORK_WIDGETS_MENU_MENU_SCROLL_VIEW_CONTAINER_H_
