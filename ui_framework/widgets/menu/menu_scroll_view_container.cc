/*
 * Frames a submenu with two scroll buttons and moves it within a viewport. Layout decides from the
 * height whether the buttons show and gives the viewport the space left, and the viewport passes
 * its own size on to the submenu. Scrolling then shifts the submenu's top edge above the
 * viewport's. The submenu is only lent to this tree, so it is taken out before the container's
 * children go.
 */
#include "ui_framework/widgets/menu/menu_scroll_view_container.h"

#include <algorithm>

#include "ui_framework/core/drawing/canvas.h"
#include "ui_framework/widgets/menu/menu_item_view.h"
#include "ui_framework/widgets/menu/submenu_view.h"

namespace velk_ui {

namespace {

const int kInset = 3;

// Scrolls by hovering (the controller's auto-scroll); clicks do nothing.
class MenuScrollButton : public internal::PseudoView {
 public:
  // The item height is read once, here; a later change doesn't reach the button.
  explicit MenuScrollButton(bool is_up)
      : is_up_(is_up), height_(MenuItemView::item_height()) {
    set_position_from_skin(false);
  }

  // Only the height matters to the container, whose Layout stretches the button over the full
  // width.
  SIZE GetPreferredSize() override { return SIZE{5, height_}; }

  void Paint(Canvas* canvas) override {
    canvas->FillRect(GetLocalRect(), 0xFFFFFFFF);
    const int center = GetWidth() / 2;
    const int top = (GetHeight() - 3) / 2;
    for (int row = 0; row < 3; ++row) {
      // Rows 1, 3 and 5 wide; the widest at the bottom of an up arrow.
      const int half = row;
      const int y = is_up_ ? top + row : top + 3 - row;
      canvas->FillRect(RECT{center - half, y, center + half + 1, y + 1},
                       0xFF000000);
    }
  }

 private:
  bool is_up_;
  int height_;
};

}  // namespace

MenuScrollViewContainer::MenuScrollView::MenuScrollView(SubmenuView* child) {
  set_element_name("_0");
  set_position_from_skin(false);
  AddHeldChild(child);
}

MenuScrollViewContainer::MenuScrollView::~MenuScrollView() = default;

// The submenu is put back at offset 0, so setting the viewport's bounds also undoes any scrolling.
void MenuScrollViewContainer::MenuScrollView::SetBounds(const RECT* rect) {
  PseudoView::SetBounds(rect);
  if (children().empty())
    return;
  RECT child = {0, 0, GetWidth(), GetHeight()};
  children().front()->SetBounds(&child);
}

// |rect| is in the viewport's coordinates, so subtracting the submenu's top gives the place within
// the submenu. It moves just far enough to show the edge that sticks out; a rectangle already
// inside changes nothing.
void MenuScrollViewContainer::MenuScrollView::ScrollRectToVisible(
    const RECT& rect) {
  if (children().empty())
    return;
  PseudoView* child = static_cast<PseudoView*>(children().front());
  const int viewport = GetHeight();
  const int preferred = child->GetPreferredSize().cy;
  const int top = child->GetTop();
  RECT bounds = child->GetBounds();
  if (rect.bottom > viewport) {
    // With a viewport of 100, a submenu of 300 at top -40 and a rectangle ending at 130, the new
    // top is 100 - 40 - 130 = -70. It goes no lower than 100 - 300 = -200, where the submenu's end
    // meets the viewport's.
    bounds.top = std::max(viewport + top - static_cast<int>(rect.bottom),
                          viewport - preferred);
  } else if (rect.top < 0) {
    // In the same menu a rectangle starting at -10 lies at 30 within the submenu, so the top
    // becomes -30.
    bounds.top =
        -std::min(static_cast<int>(rect.top) - top, preferred - viewport);
  } else {
    return;
  }
  // Only the top moves; the bottom stays.
  child->SetBounds(&bounds);
  Invalidate(nullptr);
}

MenuScrollViewContainer::MenuScrollViewContainer(SubmenuView* submenu)
    : submenu_(submenu) {
  set_element_name("_0");
  up_ = new MenuScrollButton(true);
  up_->set_element_name("_1");
  down_ = new MenuScrollButton(false);
  down_->set_element_name("_2");
  viewport_ = new MenuScrollView(submenu);
  AddChild(up_);
  AddChild(down_);
  AddChild(viewport_);
}

MenuScrollViewContainer::~MenuScrollViewContainer() {
  DetachSubmenu();
}

// The parent is checked because the submenu may already have been taken out. Afterwards the
// preferred size is the bare insets, 6 by 6, and Layout returns at once.
void MenuScrollViewContainer::DetachSubmenu() {
  if (submenu_ && submenu_->parent() == viewport_)
    viewport_->RemoveChild(submenu_);
  submenu_ = nullptr;
}

RECT MenuScrollViewContainer::GetInsets() const {
  return RECT{kInset, kInset, kInset, kInset};
}

SIZE MenuScrollViewContainer::GetPreferredSize() {
  SIZE size = submenu_ ? submenu_->GetPreferredSize() : SIZE{0, 0};
  size.cx += 2 * kInset;
  size.cy += 2 * kInset;
  return size;
}

void MenuScrollViewContainer::Layout(const RECT&) {
  if (!submenu_)
    return;
  const int height = GetHeight();
  const bool buttons = height < submenu_->GetPreferredSize().cy;
  up_->SetVisible(buttons);
  down_->SetVisible(buttons);
  const int left = kInset;
  const int width = GetWidth() - 2 * kInset;
  RECT content = {left, kInset, left + width, height - kInset};
  // In a frame 200 high with buttons of 22, the up button takes 3 to 25, the down button 175 to
  // 197, and the viewport the 150 pixels between them.
  if (buttons) {
    const int up_height = up_->GetPreferredSize().cy;
    const int down_height = down_->GetPreferredSize().cy;
    RECT up = {left, kInset, left + width, kInset + up_height};
    RECT down = {left, height - kInset - down_height, left + width,
                 height - kInset};
    up_->SetBounds(&up);
    down_->SetBounds(&down);
    content.top = up.bottom;
    content.bottom = down.top;
  }
  viewport_->SetBounds(&content);
}

}  // namespace velk_ui
