/*
 * Stacks a submenu's items, measures the column, shows it in a host window of its own and scrolls
 * it by the wheel. ShowAt makes the MenuHost around the lazily built scroll frame. The host is not
 * owned here, so host_ is cleared when its window goes: by DestroyHost when asked for, by
 * MenuHostDestroyed when not. GetPreferredSize and Layout walk the same children and must agree on
 * their heights, while OnMouseWheel turns notches into item tops through ScrollOneNotch.
 */
#include "ui_framework/widgets/menu/submenu_view.h"

#include <limits.h>

#include <algorithm>

#include "ui_framework/core/input/mouse_event.h"
#include "ui_framework/widgets/menu/menu_controller.h"
#include "ui_framework/widgets/menu/menu_host.h"
#include "ui_framework/widgets/menu/menu_item_view.h"
#include "ui_framework/widgets/menu/menu_scroll_view_container.h"

namespace velk_ui {

SubmenuView::SubmenuView(MenuItemView* parent_item)
    : parent_item_(parent_item) {
  set_element_name("_0");
  set_position_from_skin(false);
  SetMaxSize(kMaxSize, INT_MAX);
}

SubmenuView::~SubmenuView() {
  DestroyHost();
  // The frame must let go of this view while both still exist; as a member it is freed only after
  // this body.
  if (scroll_container_)
    scroll_container_->DetachSubmenu();
}

int SubmenuView::GetMenuItemCount() const {
  int count = 0;
  for (Control* child : children()) {
    if (child->GetKindId() == kMenuItemViewKindId)
      ++count;
  }
  return count;
}

// |index| counts menu items alone: other children are skipped, so it is not a position in
// children().
MenuItemView* SubmenuView::GetMenuItemAt(int index) const {
  int seen = 0;
  for (Control* child : children()) {
    if (child->GetKindId() != kMenuItemViewKindId)
      continue;
    if (seen++ == index)
      return static_cast<MenuItemView*>(child);
  }
  return nullptr;
}

void SubmenuView::ShowAt(Window* owner, const RECT& bounds, bool take_capture) {
  // A host that exists is just shown again; |owner| and |bounds| matter for a new one alone.
  if (host_) {
    host_->ShowMenuHost(take_capture);
    return;
  }
  host_ = new MenuHost(this);
  host_->Init(owner, bounds, GetScrollViewContainer(), take_capture);
}

MenuScrollViewContainer* SubmenuView::GetScrollViewContainer() {
  if (!scroll_container_)
    scroll_container_ = std::make_unique<MenuScrollViewContainer>(this);
  return scroll_container_.get();
}

bool SubmenuView::IsShowing() const {
  return host_ && host_->IsMenuHostVisible();
}

RECT SubmenuView::GetVisibleBounds() const {
  if (!parent())
    return RECT{0, 0, 0, 0};
  RECT visible;
  const RECT outer = parent()->GetLocalRect();
  const RECT own = GetBounds();
  if (!IntersectRect(&visible, &outer, &own))
    return RECT{0, 0, 0, 0};
  // Moves the overlap from the parent's coordinates to this view's: with a long column at top -30
  // in a viewport 100 high, 0 to 100 becomes 30 to 130.
  OffsetRect(&visible, -own.left, -own.top);
  return visible;
}

void SubmenuView::MenuHostDestroyed() {
  host_ = nullptr;
  MenuController* controller = parent_item_->GetRootMenuItem()->controller();
  // The exit type is set before the selection changes, so a repeated call stops at this test.
  if (controller && controller->showing() &&
      controller->exit_type() != MenuExitType::Destroyed) {
    controller->SetExitType(MenuExitType::Destroyed);
    controller->SetSelection(nullptr, kMenuUpdateNow | kMenuExiting);
  }
}

void SubmenuView::DestroyHost() {
  MenuHost* host = host_;
  // Forgotten first, so IsShowing already answers false while the window is torn down.
  host_ = nullptr;
  if (host)
    host->DestroyMenuHost();
}

SIZE SubmenuView::GetPreferredSize() {
  if (!children().empty()) {
    for (int i = 0; i < GetMenuItemCount(); ++i) {
      MenuItemView* item = GetMenuItemAt(i);
      if (item->icons().normal || item->kind() == MenuItemKind::Checkbox ||
          item->kind() == MenuItemKind::Radio) {
        has_check_column_ = true;
      }
      if (item->HasSubmenu())
        has_arrow_column_ = true;
    }
  }
  int widest = 0;
  int total = 0;
  int minor = 0;
  for (Control* child : children()) {
    SIZE size = {0, 0};
    if (child->IsVisible())
      size = static_cast<PseudoView*>(child)->GetPreferredSize();
    widest = std::max(widest, static_cast<int>(size.cx));
    total += size.cy;
    if (child->GetKindId() == kMenuItemViewKindId) {
      minor = std::max(minor,
                       MenuItemView::MeasureTitle(
                           static_cast<MenuItemView*>(child)->GetMinorText()));
    }
  }
  // With a widest child of 120, minor text of 40 gives a column of 60 and a width of 180 plus
  // insets; without minor text a fixed 30 is added, giving 150.
  minor_column_width_ = minor ? minor + 20 : 0;
  const RECT insets = GetInsets();
  return SIZE{widest + (minor_column_width_ ? minor_column_width_ : 30) +
                  insets.left + insets.right,
              total + insets.top + insets.bottom};
}

void SubmenuView::Layout(const RECT&) {
  const RECT insets = GetInsets();
  int y = insets.top;
  for (Control* child : children()) {
    if (!child->IsVisible())
      continue;
    const int height = static_cast<PseudoView*>(child)->GetPreferredSize().cy;
    RECT place = {insets.left, y, GetWidth() - insets.right, y + height};
    child->SetBounds(&place);
    y += height;
  }
}

bool SubmenuView::OnMouseWheel(const MouseEvent& event) {
  RECT visible = GetVisibleBounds();
  const int count = GetMenuItemCount();
  if (GetPreferredSize().cy == visible.bottom - visible.top || count == 0)
    return true;
  int first = -1;
  for (int i = 0; i < count; ++i) {
    if (GetMenuItemAt(i)->GetTop() >= visible.top) {
      first = i;
      break;
    }
  }
  if (first < 0)
    return true;
  int top_index = first;
  // Starts from the item cut by the upper edge, if there is one: with items 20 high and a visible
  // top of 30, |first| is 2 and top_index becomes 1.
  if (GetMenuItemAt(first)->GetTop() != visible.top && first > 0)
    top_index = first - 1;
  // The cast keeps the sign of a turn towards the user. A delta of 240 makes two notches, and one
  // under 120 divides to none.
  const int delta = static_cast<short>(HIWORD(event.message().wParam));
  const int notches = delta / 120;
  for (int i = 0; i < std::abs(notches); ++i)
    ScrollOneNotch(notches > 0, &top_index);
  return true;
}

void SubmenuView::ScrollOneNotch(bool up, int* top_index) {
  RECT visible = GetVisibleBounds();
  MenuItemView* current = GetMenuItemAt(*top_index);
  int top = current->GetTop();
  if (up) {
    // An item flush with the top gives way to the one before it; a partly hidden one is first
    // brought fully into view.
    if (current->GetTop() == visible.top && *top_index > 0) {
      --*top_index;
      top = GetMenuItemAt(*top_index)->GetTop();
    }
  } else {
    MenuItemView* next = GetMenuItemAt(*top_index + 1);
    if (!next)
      return;
    top = next->GetTop();
    if (current->GetTop() == visible.top)
      ++*top_index;
  }
  // The target is as tall as the viewport, so it fits in just one position, with |top| at the
  // upper edge.
  const int height = visible.bottom - visible.top;
  const RECT target = {0, top, visible.right - visible.left, top + height};
  ScrollRectToVisible(target);
}

}  // namespace velk_ui
