/*
 * Runs a popup menu in a nested message loop and returns the item picked. Dispatch handles the
 * loop's messages and answers false when the loop should end. A selection takes two steps:
 * SetSelection changes pending_state_ and the highlights, then UpdateOpenMenus, at once or from a
 * timer, opens and closes submenus to match and copies the result to state_. exit_type_ says how
 * far closing reaches, and menu_stack_ keeps the states of the outer runs while an inner one is
 * active.
 */
#include "ui_framework/widgets/menu/menu_controller.h"

#include <algorithm>

#include "platform/display.h"
#include "ui_framework/core/base/message_window.h"
#include "ui_framework/core/input/mouse_event.h"
#include "ui_framework/widgets/menu/menu_delegate.h"
#include "ui_framework/widgets/menu/menu_host.h"
#include "ui_framework/widgets/menu/menu_item_view.h"
#include "ui_framework/widgets/menu/menu_scroll_task.h"
#include "ui_framework/widgets/menu/submenu_view.h"

namespace velk_ui {

namespace {

MenuController* g_active = nullptr;

// A point off every screen still gets the nearest monitor; the rectangle is empty if the monitor
// cannot be queried.
RECT WorkAreaNear(POINT point) {
  MONITORINFO info = {};
  info.cbSize = sizeof(info);
  HMONITOR monitor = MonitorFromPoint(point, MONITOR_DEFAULTTONEAREST);
  if (!monitor || !GetMonitorInfoW(monitor, &info))
    return RECT{0, 0, 0, 0};
  return info.rcWork;
}

}  // namespace

// The event's position is relative to the window that received the message, so that window does
// the conversion.
POINT MenuEventScreenPoint(const MouseEvent& event) {
  POINT point = {event.x(), event.y()};
  ClientToScreen(event.message().hwnd, &point);
  return point;
}

MenuController::MenuController() {
  g_active = this;
}

// A controller created later may have taken over g_active, so it is cleared only if it still
// points here.
MenuController::~MenuController() {
  scroll_task_.reset();
  if (g_active == this)
    g_active = nullptr;
}

MenuController* MenuController::GetActiveInstance() {
  return g_active;
}

// Blocks until run_nested_loop returns, and gives null when no item was accepted. A call made
// while a menu is already showing is a nested run, which puts the outer state aside and restores
// it afterwards.
MenuItemView* MenuController::Run(Window* owner,
                                  Control* anchor_control,
                                  MenuItemView* root,
                                  const RECT& bounds,
                                  int anchor_kind,
                                  int* result_event_flags,
                                  const MenuLoopFunction& run_nested_loop,
                                  const MenuTimerFunctions& timers) {
  timers_ = timers;
  const bool nested = showing_;
  if (nested)
    menu_stack_.push_back(state_);
  else
    showing_ = true;
  if (!nested)
    last_move_ = POINT{INT_MIN, INT_MIN};
  // With both states empty, the first SetSelection finds no old chain to deselect or close, so the
  // outer run's menus stay as they are.
  pending_state_ = MenuState();
  state_ = MenuState();
  pending_state_.anchor_bounds = bounds;
  pending_state_.anchor_kind = anchor_kind;
  pending_state_.work_area = WorkAreaNear(POINT{bounds.left, bounds.top});
  owner_ = owner;
  if (anchor_control)
    anchor_control_ = anchor_control;
  SetSelection(root, kMenuUpdateNow | kMenuOpenSubmenu);
  run_nested_loop(this);
  // Closes what is still open; after a Cancel the chains are already empty and nothing is left to
  // hide.
  SetSelection(nullptr, kMenuUpdateNow | kMenuExiting);
  if (nested) {
    state_ = menu_stack_.back();
    pending_state_ = state_;
    menu_stack_.pop_back();
  } else {
    showing_ = false;
    did_capture_ = false;
  }
  // Taken and cleared, so the pick does not carry over into the outer or the next run.
  MenuItemView* result = result_;
  result_ = nullptr;
  if (result_event_flags)
    *result_event_flags = result_event_flags_;
  // Outermost ends just this run, so it is cleared and an outer loop can go on. Otherwise a pick
  // in a nested run closes the outer menus as well, by passing All on to them unless the exit type
  // is Destroyed.
  if (exit_type_ == MenuExitType::Outermost) {
    exit_type_ = MenuExitType::None;
  } else if (nested && result) {
    HideStackedMenus();
    if (exit_type_ != MenuExitType::Destroyed)
      exit_type_ = MenuExitType::All;
  }
  return result;
}

bool MenuController::Dispatch(MSG* msg) {
  // The menu is already ending, so the message is still delivered normally before the loop is told
  // to stop.
  if (exit_type_ == MenuExitType::All ||
      exit_type_ == MenuExitType::Destroyed) {
    TranslateMessage(msg);
    DispatchMessageW(msg);
    return false;
  }
  switch (msg->message) {
    case WM_CANCELMODE:
    case WM_SYSKEYDOWN:
      Cancel(MenuExitType::All);
      return false;
    // The key is not dispatched, so the focused window does not receive it while the menu is up.
    case WM_KEYDOWN: {
      const bool keep = HandleKeyDown(static_cast<int>(msg->wParam));
      TranslateMessage(msg);
      return keep;
    }
    case WM_MOUSEWHEEL:
      HandleWheel(*msg);
      return true;
    case WM_CONTEXTMENU:
    case WM_KEYUP:
    case WM_CHAR:
    case WM_SYSKEYUP:
      // Menus have no mnemonics.
      return true;
    default:
      TranslateMessage(msg);
      DispatchMessageW(msg);
      // Checked after the dispatch, because a handler that ran inside it may have accepted an item
      // or cancelled the menu.
      return exit_type_ == MenuExitType::None;
  }
}

// Destroyed is final and cannot be replaced by a weaker exit type. Repeating the current type, or
// cancelling with no menu showing, does nothing.
void MenuController::Cancel(MenuExitType type) {
  if (exit_type_ == MenuExitType::Destroyed || exit_type_ == type ||
      !showing_) {
    return;
  }
  exit_type_ = type;
  SetSelection(nullptr, kMenuUpdateNow | kMenuExiting);
}

bool MenuController::HandleKeyDown(int key) {
  MenuItemView* pending = pending_state_.item;
  switch (key) {
    case VK_RETURN:
      // Enter on an item with a submenu goes into it instead of accepting it. On a disabled item,
      // or with none selected, the menu simply stays open.
      if (pending && pending->HasSubmenu()) {
        EnterSubmenu();
        return true;
      }
      if (pending && pending->IsEnabled(false)) {
        AcceptItem(pending, 0);
        return false;
      }
      return true;
    case VK_ESCAPE: {
      // Escape goes back one level at a time. From root > A > B it selects A; on A with its
      // submenu showing it closes that submenu; on A alone, directly under the root, it cancels
      // this run.
      MenuItemView* shown = state_.item;
      if (!shown || !shown->parent_item() ||
          (!shown->parent_item()->parent_item() &&
           !(shown->HasSubmenu() && shown->submenu()->IsShowing()))) {
        Cancel(MenuExitType::Outermost);
        return false;
      }
      LeaveSubmenu();
      return true;
    }
    case VK_LEFT:
      LeaveSubmenu();
      return true;
    case VK_UP:
      MoveSelection(-1);
      return true;
    case VK_RIGHT:
      EnterSubmenu();
      return true;
    case VK_DOWN:
      MoveSelection(1);
      return true;
    default:
      return true;
  }
}

void MenuController::MoveSelection(int delta) {
  MenuItemView* item = pending_state_.item;
  if (!item)
    return;
  // When the selected item's submenu is already showing, either arrow moves to its first item.
  // This is the case right after Run, which selects the root itself.
  if (pending_state_.submenu_open && item->HasSubmenu() &&
      item->submenu()->IsShowing() && item->submenu()->GetMenuItemCount()) {
    SetSelection(item->submenu()->GetMenuItemAt(0), 0);
    ScrollIntoView(pending_state_.item);
    return;
  }
  MenuItemView* parent = item->parent_item();
  if (!parent || !parent->submenu())
    return;
  SubmenuView* column = parent->submenu();
  const int count = column->GetMenuItemCount();
  if (count <= 1)
    return;
  int start = 0;
  for (int i = 0; i < count; ++i) {
    if (column->GetMenuItemAt(i) == item)
      start = i;
  }
  for (int step = 1; step < count; ++step) {
    // The second modulo wraps negative values: with 4 items, start 0 and delta -1, the first step
    // gives (-1 + 4) % 4 = 3, the last item.
    const int index = ((start + step * delta) % count + count) % count;
    MenuItemView* candidate = column->GetMenuItemAt(index);
    // Hidden items are passed over. The loop ends before it comes back to the start, so the
    // selection stays put if no other item is visible.
    if (candidate->IsVisible()) {
      SetSelection(candidate, 0);
      ScrollIntoView(candidate);
      return;
    }
  }
}

void MenuController::ScrollIntoView(MenuItemView* item) {
  if (item)
    item->ScrollRectToVisible(item->GetLocalRect());
}

void MenuController::EnterSubmenu() {
  MenuItemView* item = pending_state_.item;
  if (!item || !item->HasSubmenu() || !item->IsEnabled(false))
    return;
  // Selecting the first child is enough to open the submenu, since UpdateOpenMenus shows each
  // level above the selected item. An empty submenu has no child to select, so the item itself is
  // selected with the open flag.
  if (item->submenu()->GetMenuItemCount())
    SetSelection(item->submenu()->GetMenuItemAt(0), kMenuUpdateNow);
  else
    SetSelection(item, kMenuUpdateNow | kMenuOpenSubmenu);
}

void MenuController::LeaveSubmenu() {
  MenuItemView* shown = state_.item;
  if (!shown || !shown->parent_item())
    return;
  // Selecting the same item again without kMenuOpenSubmenu leaves the highlights alone and makes
  // UpdateOpenMenus hide its submenu.
  if (shown->HasSubmenu() && shown->submenu()->IsShowing()) {
    SetSelection(shown, kMenuUpdateNow);
    return;
  }
  MenuItemView* parent = shown->parent_item();
  // In the first column the parent is the root, which has no parent of its own, so Left does
  // nothing there.
  if (parent->parent_item())
    SetSelection(parent, kMenuUpdateNow);
}

void MenuController::AcceptItem(MenuItemView* item, int flags) {
  result_ = item;
  MenuDelegate* delegate = item->GetDelegate();
  if (delegate && !delegate->ClosesMenuOnExecute(item->command_id())) {
    item->Invalidate(nullptr);
    result_event_flags_ = flags;
    return;
  }
  // In a nested run the delegate can keep the outer menus open. An outermost run, or an item
  // without a delegate, closes everything.
  if (!menu_stack_.empty() && delegate &&
      !delegate->ClosesAllMenusOnExecute(item->command_id())) {
    exit_type_ = MenuExitType::Outermost;
  } else {
    exit_type_ = MenuExitType::All;
  }
  result_event_flags_ = flags;
}

// Lists the item's ancestors from the root down, ending with the item, so two chains can be
// compared from the front. A null item gives an empty chain.
std::vector<MenuItemView*> MenuController::Chain(MenuItemView* item) {
  std::vector<MenuItemView*> chain;
  for (; item; item = item->parent_item())
    chain.push_back(item);
  std::reverse(chain.begin(), chain.end());
  return chain;
}

void MenuController::SetSelection(MenuItemView* item, int flags) {
  const std::vector<MenuItemView*> old_chain = Chain(pending_state_.item);
  const std::vector<MenuItemView*> new_chain = Chain(item);
  size_t common = 0;
  // Going from root > A > B to root > C, the common part is 1 long: A and B are deselected, C is
  // selected and the root is not touched.
  while (common < old_chain.size() && common < new_chain.size() &&
         old_chain[common] == new_chain[common]) {
    ++common;
  }
  for (size_t i = common; i < old_chain.size(); ++i) {
    MenuItemView* old_item = old_chain[i];
    if (old_item->kind() == MenuItemKind::Submenu) {
      if (MenuDelegate* delegate = old_item->GetDelegate())
        delegate->WillHideMenu(old_item);
    }
    old_item->SetSelected(false);
    old_item->Invalidate(nullptr);
  }
  for (size_t i = common; i < new_chain.size(); ++i) {
    new_chain[i]->SetSelected(true);
    new_chain[i]->Invalidate(nullptr);
  }
  pending_state_.item = item;
  pending_state_.submenu_open = (flags & kMenuOpenSubmenu) != 0;
  // Dropping the earlier timer means a quick run of selections updates the open menus for the last
  // one only.
  if (timers_.stop_show_timer)
    timers_.stop_show_timer();
  // The highlights have changed by now; without kMenuUpdateNow the submenus follow when the timer
  // fires. The timer's function holds this controller, so it must not fire after the controller is
  // gone.
  if (flags & kMenuUpdateNow)
    UpdateOpenMenus();
  else if (timers_.start_show_timer)
    timers_.start_show_timer(0, [this] { UpdateOpenMenus(); });
}

void MenuController::UpdateOpenMenus() {
  // A direct call makes a waiting timer pointless, so it is stopped here too.
  if (timers_.stop_show_timer)
    timers_.stop_show_timer();
  const std::vector<MenuItemView*> old_chain = Chain(state_.item);
  const std::vector<MenuItemView*> new_chain = Chain(pending_state_.item);
  size_t common = 0;
  while (common < old_chain.size() && common < new_chain.size() &&
         old_chain[common] == new_chain[common]) {
    ++common;
  }
  // Submenus of the old chain below the first difference close, deepest
  // first.
  for (size_t i = old_chain.size(); i-- > common;) {
    MenuItemView* old_item = old_chain[i];
    if (old_item->HasSubmenu() && old_item->submenu()->host())
      old_item->submenu()->host()->HideMenuHost();
  }
  // Saved because the next assignment replaces them. One direction is kept for each level above
  // the item: root > A > B keeps at most two, for the root and for A.
  std::vector<bool> directions = state_.open_directions;
  state_ = pending_state_;
  const size_t depth = new_chain.empty() ? 0 : new_chain.size() - 1;
  if (directions.size() > depth)
    directions.resize(depth);
  state_.open_directions = directions;
  if (!state_.item) {
    StopAutoScroll();
    return;
  }
  // The last item of the chain is left out here; whether its own submenu shows depends on
  // submenu_open below.
  for (size_t i = 0; i + 1 < new_chain.size(); ++i) {
    MenuItemView* level = new_chain[i];
    if (level->HasSubmenu() && !level->submenu()->IsShowing()) {
      ShowSubmenu(level);
      did_capture_ = true;
    }
  }
  MenuItemView* item = state_.item;
  if (state_.submenu_open) {
    if (item->HasSubmenu()) {
      if (!item->submenu()->IsShowing()) {
        ShowSubmenu(item);
        did_capture_ = true;
      }
    } else {
      state_.submenu_open = false;
    }
  } else if (item->HasSubmenu() && item->submenu()->IsShowing()) {
    item->submenu()->host()->HideMenuHost();
  }
  // Scrolling goes on only while the submenu being scrolled is still showing somewhere between the
  // item and the root.
  if (scroll_task_ && scroll_task_->submenu()) {
    bool shown = false;
    for (MenuItemView* level = item; level; level = level->parent_item()) {
      if (level->HasSubmenu() && level->submenu()->IsShowing() &&
          level->submenu() == scroll_task_->submenu()) {
        shown = true;
      }
    }
    if (!shown)
      StopAutoScroll();
  }
}

void MenuController::StopAutoScroll() {
  scroll_task_.reset();
}

void MenuController::ShowSubmenu(MenuItemView* item) {
  if (MenuDelegate* delegate = item->GetDelegate())
    delegate->WillShowMenu(item);
  // A submenu prefers the side its parent level opened to, and the first one prefers the right.
  // The side left in opens_right by ComputeMenuBounds is recorded, so deeper levels follow it.
  const bool prefer_right =
      state_.open_directions.empty() ? true : state_.open_directions.back();
  bool opens_right = prefer_right;
  const RECT bounds = ComputeMenuBounds(item, prefer_right, &opens_right);
  state_.open_directions.push_back(opens_right);
  showing_submenu_ = true;
  // did_capture_ is set by the caller after the first menu is shown, so the last argument is true
  // for that menu and false for the ones after it.
  item->submenu()->ShowAt(owner_, bounds, !did_capture_);
  showing_submenu_ = false;
}

void MenuController::HideStackedMenus() {
  // Run takes the state it resumes off the stack before calling this, so the loop covers the runs
  // further out.
  for (MenuState& saved : menu_stack_) {
    for (MenuItemView* item = saved.item; item; item = item->parent_item()) {
      if (item->HasSubmenu() && item->submenu()->host()) {
        MenuHost* host = item->submenu()->host();
        if (host->EnsureWindow()) {
          // Capture is released only if this host holds it, and before its window is hidden.
          if (GetCapture() == host->GetHwnd())
            ReleaseCapture();
          host->HideMenuHost();
        }
      }
    }
    if (saved.item) {
      // The saved state falls back to the closed root, so the run that resumes it does not start
      // from an item whose menu is hidden.
      saved.item = saved.item->GetRootMenuItem();
      saved.submenu_open = false;
    }
  }
}

}  // namespace velk_ui
