// The menu controller's placement of menu windows and its mouse handling.

#include <algorithm>

#include "platform/user.h"
#include "platform/window_manager.h"
#include "ui_framework/core/input/event_flags.h"
#include "ui_framework/core/input/mouse_event.h"
#include "ui_framework/core/windows/window_container.h"
#include "ui_framework/widgets/menu/menu_controller.h"
#include "ui_framework/widgets/menu/menu_delegate.h"
#include "ui_framework/widgets/menu/menu_host.h"
#include "ui_framework/widgets/menu/menu_item_view.h"
#include "ui_framework/widgets/menu/menu_scroll_task.h"
#include "ui_framework/widgets/menu/menu_scroll_view_container.h"
#include "ui_framework/widgets/menu/submenu_view.h"

namespace velk_ui {

namespace {

// Works out where menu windows open and turns mouse events into selection changes, an accepted
// item or the end of the run. The mouse handlers take the event's screen point, ask FindMenuPart
// which part of the open levels lies there, and then call SetSelection, AcceptItem or Cancel.
// Placement reads the work area and anchor from state_, and the item in state_ is also where the
// search for a hit begins. An empty work area turns the clamping off, which is what the width and
// height tests are for.
bool HasWidth(const RECT& rect) {
  return rect.right > rect.left;
}

bool HasHeight(const RECT& rect) {
  return rect.bottom > rect.top;
}

// The right and bottom edges are excluded: a width of 100 takes x from 0 to 99. The local point is
// written even when it lies outside, but stays untouched when the conversion to client coordinates
// fails.
bool ContainsPoint(Control* control, POINT screen, POINT* local) {
  POINT point = screen;
  if (!control->ScreenToClient(&point))
    return false;
  if (local)
    *local = point;
  return point.x >= 0 && point.y >= 0 && point.x < control->GetWidth() &&
         point.y < control->GetHeight();
}

// The press messages of a button flag, tested in this order.
struct PressMessage {
  int flag;
  UINT client;
  UINT non_client;
};

const PressMessage kPresses[] = {
    {kEventFlagLeftButton, WM_LBUTTONDOWN, WM_NCLBUTTONDOWN},
    {kEventFlagMiddleButton, WM_MBUTTONDOWN, WM_NCMBUTTONDOWN},
    {kEventFlagRightButton, WM_RBUTTONDOWN, WM_NCRBUTTONDOWN},
};

}  // namespace

// Settles the width first, since the side a submenu opens on depends on it. opens_right must not
// be null: it starts as prefer_right and is turned round only when a submenu has to flip.
RECT MenuController::ComputeMenuBounds(MenuItemView* item,
                                       bool prefer_right,
                                       bool* opens_right) {
  const RECT work = state_.work_area;
  SIZE size = item->submenu()->GetScrollViewContainer()->GetPreferredSize();
  if (MenuDelegate* delegate = item->GetDelegate())
    size.cx = std::min<int>(size.cx, delegate->GetMaxWidthForMenu(item));
  if (HasWidth(work))
    size.cx = std::min<int>(size.cx, work.right - work.left);
  *opens_right = prefer_right;
  int x;
  int y;
  if (item->parent_item()) {
    POINT p = {0, 0};
    item->ClientToScreen(&p);
    const int item_width = item->GetWidth();
    if (prefer_right) {
      // Overlaps the parent item by 3 pixels. An item at x 300, 120 wide, puts a 200 wide submenu
      // at 417; with the work area ending at 600 it would reach 617, so it flips to 300 - 200 + 3
      // = 103.
      x = p.x + item_width - 3;
      if (HasWidth(work) && x + size.cx > work.right) {
        x = p.x - size.cx + 3;
        *opens_right = false;
      }
    } else {
      x = p.x - size.cx + 3;
      if (HasWidth(work) && x < work.left) {
        x = p.x + item_width - 3;
        *opens_right = true;
      }
    }
    y = p.y - 3;
    if (HasHeight(work)) {
      size.cy = std::min<int>(size.cy, work.bottom - work.top);
      if (y + size.cy > work.bottom)
        y = work.bottom - size.cy;
      // The top edge is settled last. An item at the very top of the work area gives y = work.top
      // - 3, which is pulled back here.
      if (y < work.top)
        y = work.top;
    }
  } else {
    const RECT first = ComputeFirstLevelBounds(size);
    x = first.left;
    y = first.top;
    size.cy = first.bottom - first.top;
  }
  if (HasWidth(work)) {
    if (x + size.cx > work.right)
      x = work.right - size.cx;
    if (x < work.left)
      x = work.left;
  }
  return RECT{x, y, x + static_cast<int>(size.cx),
              y + static_cast<int>(size.cy)};
}

// Tries below the anchor first. A menu taller than the work area is cut to its height, one with
// too little space above sits on the bottom edge, and otherwise it goes above the anchor. The
// height can come back smaller than asked, and ComputeMenuBounds takes it over.
RECT MenuController::ComputeFirstLevelBounds(SIZE size) {
  const RECT work = state_.work_area;
  const RECT anchor = state_.anchor_bounds;
  const int control_height = anchor_control_ ? anchor_control_->GetHeight() : 0;
  int height = size.cy;
  int y;
  if (!HasHeight(work) || anchor.bottom + height <= work.bottom) {
    y = anchor.bottom;
    if (anchor_control_ && state_.anchor_kind == 0) {
      // Goes above the anchor even when there is room below. With anchor.bottom 500, a height of
      // 200 and work.top 0 the menu lands at 295; with anchor.bottom 150 the same sum is -55, so
      // it opens below, moved down by the control's height.
      y = anchor.bottom - height - 5 > work.top
              ? anchor.bottom - height - 5
              : anchor.bottom + control_height;
    }
  } else if (height > work.bottom - work.top) {
    y = work.top;
    height = work.bottom - work.top;
  } else if (anchor.top < height) {
    y = std::max<int>(work.bottom - height, work.top);
  } else {
    y = anchor.top - height;
    if (anchor_control_ && state_.anchor_kind == 2)
      y -= control_height;
  }
  return RECT{anchor.left, y, anchor.left + static_cast<int>(size.cx),
              y + height};
}

// Searches from the innermost open level outwards, so a submenu wins over the parent level it
// overlaps. The hit keeps its default type when the point is on no open level.
MenuHit MenuController::FindMenuPart(MenuItemView* item, POINT screen) {
  MenuHit hit;
  for (; item; item = item->parent_item()) {
    if (!item->HasSubmenu() || !item->submenu()->IsShowing())
      continue;
    SubmenuView* submenu = item->submenu();
    MenuScrollViewContainer* frame = submenu->GetScrollViewContainer();
    if (!ContainsPoint(frame, screen, nullptr))
      continue;
    hit.submenu = submenu;
    if (ContainsPoint(frame->scroll_up_button(), screen, nullptr) &&
        frame->scroll_up_button()->IsVisible()) {
      hit.type = MenuHit::ScrollUp;
      return hit;
    }
    if (ContainsPoint(frame->scroll_down_button(), screen, nullptr) &&
        frame->scroll_down_button()->IsVisible()) {
      hit.type = MenuHit::ScrollDown;
      return hit;
    }
    POINT local;
    if (!ContainsPoint(submenu, screen, &local)) {
      hit.submenu = nullptr;
      continue;
    }
    hit.type = MenuHit::Item;
    // The hit test can answer a control inside an item, so the loop climbs to the item view that
    // holds it. Where there is none, hit.parent names the item whose submenu was hit.
    Control* under = submenu->HitTest(local.x, local.y, true, true);
    for (; under && under != submenu; under = under->parent()) {
      if (under->GetKindId() == kMenuItemViewKindId) {
        hit.item = static_cast<MenuItemView*>(under);
        break;
      }
    }
    if (!hit.item)
      hit.parent = submenu->parent_item();
    return hit;
  }
  return hit;
}

void MenuController::HandleMouseMove(SubmenuView*, const MouseEvent& event) {
  const POINT screen = MenuEventScreenPoint(event);
  const bool moved = screen.x != last_move_.x || screen.y != last_move_.y;
  last_move_ = screen;
  if (showing_submenu_ || !moved)
    return;
  const MenuHit hit = FindMenuPart(state_.item, screen);
  // Comes before the return for the scroll buttons and also runs for other hits, which is how the
  // scroll task learns that the pointer left a button.
  UpdateAutoScroll(hit);
  if (hit.type == MenuHit::ScrollUp || hit.type == MenuHit::ScrollDown)
    return;
  if (hit.item) {
    SetSelection(hit.item, hit.item->IsEnabled(false) ? kMenuOpenSubmenu : 0);
    return;
  }
  MenuItemView* pending = pending_state_.item;
  // Off the items the selection falls back to the parent, unless the pending item's own submenu is
  // open: then it stays, so the pointer can cross to that submenu without closing it.
  if (pending && pending->parent_item() &&
      !(pending->HasSubmenu() && pending->submenu()->IsShowing())) {
    SetSelection(pending->parent_item(), kMenuOpenSubmenu);
    return;
  }
  if (hit.type != MenuHit::None || !state_.item)
    return;
  MenuDelegate* delegate = state_.item->GetDelegate();
  WindowContainer* forward =
      delegate ? delegate->GetMouseForwardWindow() : nullptr;
  if (forward && forward->GetHwnd() &&
      WindowFromPoint(screen) == forward->GetHwnd()) {
    RECT window;
    GetWindowRect(forward->GetHwnd(), &window);
    // The forwarded point counts from the window's outer top left corner, not from its client
    // area.
    PostMessageW(forward->GetHwnd(), event.message().message,
                 event.message().wParam,
                 MAKELPARAM(screen.x - window.left, screen.y - window.top));
  }
}

void MenuController::HandleMousePress(SubmenuView* source,
                                      const MouseEvent& event) {
  const POINT screen = MenuEventScreenPoint(event);
  const MenuHit hit = FindMenuPart(state_.item, screen);
  if (hit.type == MenuHit::ScrollUp || hit.type == MenuHit::ScrollDown)
    return;
  MenuItemView* root = state_.item ? state_.item->GetRootMenuItem() : nullptr;
  if (hit.item && hit.item->GetRootMenuItem() == root) {
    SetSelection(hit.item, kMenuUpdateNow |
                               (hit.item->HasSubmenu() ? kMenuOpenSubmenu : 0));
    return;
  }
  if (hit.type == MenuHit::Item && !hit.item) {
    SetSelection(hit.parent, kMenuUpdateNow | kMenuOpenSubmenu);
    return;
  }
  // Goes before Cancel because it reads state_.item and the root menu's host window.
  RepostPressToWindowBelow(source, event);
  if (!menu_stack_.empty() && InStateMenus(menu_stack_.back(), screen))
    Cancel(MenuExitType::Outermost);
  else
    Cancel(MenuExitType::All);
}

bool MenuController::InStateMenus(const MenuState& state, POINT screen) {
  for (MenuItemView* item = state.item; item; item = item->parent_item()) {
    if (item->HasSubmenu() && item->submenu()->IsShowing() &&
        ContainsPoint(item->submenu()->GetScrollViewContainer(), screen,
                      nullptr)) {
      return true;
    }
  }
  return false;
}

void MenuController::HandleMouseRelease(SubmenuView*, const MouseEvent& event) {
  const POINT screen = MenuEventScreenPoint(event);
  const MenuHit hit = FindMenuPart(state_.item, screen);
  const int flags = event.flags();
  if ((flags & kEventFlagRightButton) && hit.type == MenuHit::Item) {
    // A right click never executes.
    if (hit.item) {
      // Selects the pending item again at once, and asks for its submenu only if that was already
      // open, so the release itself opens nothing new.
      MenuItemView* pending = pending_state_.item;
      const bool reopen = pending == state_.item && state_.submenu_open;
      SetSelection(pending, kMenuUpdateNow | (reopen ? kMenuOpenSubmenu : 0));
    } else {
      SetSelection(state_.item, kMenuUpdateNow | kMenuOpenSubmenu);
    }
    return;
  }
  // A greyed item never runs, even when the press began on an enabled one.
  if (hit.item && hit.type == MenuHit::Item && hit.item->IsEnabled(false) &&
      !(hit.item->HasSubmenu() && flags == kEventFlagLeftButton)) {
    MenuDelegate* delegate = hit.item->GetDelegate();
    if (delegate && delegate->IsTriggerableEvent(hit.item, event)) {
      AcceptItem(hit.item, flags);
      return;
    }
  }
  // Reached by disabled items, plain left clicks on submenu items and releases the delegate turned
  // down. Releases elsewhere do nothing.
  if (hit.type == MenuHit::Item) {
    SetSelection(hit.item ? hit.item : state_.item,
                 kMenuUpdateNow | kMenuOpenSubmenu);
  }
}

void MenuController::HandleWheel(const MSG& msg) {
  MouseEvent event(msg);
  MenuItemView* item = state_.item;
  if (!item)
    return;
  SubmenuView* target =
      item->HasSubmenu()
          ? item->submenu()
          : (item->parent_item() ? item->parent_item()->submenu() : nullptr);
  if (!target)
    return;
  // The casts to short keep the sign: on a monitor left of the main one the low word 0xFFF6 means
  // x = -10, not 65526.
  POINT screen = {static_cast<short>(LOWORD(msg.lParam)),
                  static_cast<short>(HIWORD(msg.lParam))};
  if (ContainsPoint(target, screen, nullptr))
    target->OnMouseWheel(event);
}

void MenuController::UpdateAutoScroll(const MenuHit& hit) {
  const bool scroll_hit =
      hit.type == MenuHit::ScrollUp || hit.type == MenuHit::ScrollDown;
  // The task is made at the first hit on a scroll button; from then on it is told of other hits
  // too.
  if (!scroll_hit && !scroll_task_)
    return;
  if (!scroll_task_)
    scroll_task_ = std::make_unique<MenuScrollTask>(timers_);
  scroll_task_->Update(hit);
}

void MenuController::RepostPressToWindowBelow(SubmenuView*,
                                              const MouseEvent& event) {
  if (!state_.item)
    return;
  const POINT screen = MenuEventScreenPoint(event);
  HWND below = WindowFromPoint(screen);
  if (!below)
    return;
  MenuItemView* root = state_.item->GetRootMenuItem();
  MenuHost* root_host = root->HasSubmenu() ? root->submenu()->host() : nullptr;
  HWND root_window = root_host ? root_host->GetHwnd() : nullptr;
  if (root_window && GetCapture() == root_window)
    ReleaseCapture();
  // Only an enabled window made by the root menu's own thread gets the press;
  // GetWindowThreadProcessId answers the thread id. SendMessageW to a window of another thread
  // would wait for that thread.
  if (!root_window ||
      GetWindowThreadProcessId(root_window, nullptr) !=
          GetWindowThreadProcessId(below, nullptr) ||
      !IsWindowEnabled(below)) {
    return;
  }
  const LRESULT hit_test =
      SendMessageW(below, WM_NCHITTEST, 0, MAKELPARAM(screen.x, screen.y));
  for (const PressMessage& press : kPresses) {
    if (!(event.flags() & press.flag))
      continue;
    // Client messages need the point in the window's client coordinates, while non-client ones
    // carry the hit-test code in wParam and screen coordinates in lParam.
    if (hit_test == HTCLIENT) {
      POINT client = screen;
      ScreenToClient(below, &client);
      PostMessageW(below, press.client, event.message().wParam,
                   MAKELPARAM(client.x, client.y));
    } else {
      PostMessageW(below, press.non_client, static_cast<WPARAM>(hit_test),
                   MAKELPARAM(screen.x, screen.y));
    }
    return;
  }
}

}  // namespace velk_ui
