/*
 * Runs modal dialogs in a nested message loop and computes window positions. RunModal pushes the
 * dialog on a stack, disables its parent, centres and shows it, then pumps messages until the
 * window closes or a quit arrives, and undoes these steps at the end. The stack lets a nested
 * dialog find the one below it. CenterOnOwner keeps to the cached union of the monitors,
 * MoveIntoMonitor to one monitor's work area.
 */
#include "ui_framework/core/windows/modal_loop.h"

#include <algorithm>
#include <vector>

#include "platform/display.h"
#include "platform/input.h"
#include "platform/window_manager.h"
#include "ui_framework/core/base/ui_thread.h"
#include "ui_framework/core/input/message_params.h"
#include "ui_framework/core/windows/window_container.h"

namespace velk_ui {
namespace {

// The running modal windows, innermost last.
std::vector<HWND>& ModalStack() {
  static std::vector<HWND>* stack = new std::vector<HWND>;
  return *stack;
}

RECT g_monitors_rect = {0, 0, 0, 0};

bool IsEmpty(const RECT& rect) {
  return rect.right <= rect.left || rect.bottom <= rect.top;
}

BOOL CALLBACK AddMonitor(HMONITOR, HDC, LPRECT rect, LPARAM data) {
  RECT* all = reinterpret_cast<RECT*>(data);
  // The empty starting rectangle only means "nothing yet": it is replaced, so that its origin does
  // not count towards the union.
  if (IsEmpty(*all)) {
    *all = *rect;
  } else {
    all->left = std::min(all->left, rect->left);
    all->top = std::min(all->top, rect->top);
    all->right = std::max(all->right, rect->right);
    all->bottom = std::max(all->bottom, rect->bottom);
  }
  return TRUE;
}

// Mouse input for the modal window's owners (and windows they own) is
// dropped; windows inside the dialog and unrelated top-level windows keep
// theirs.
bool IsBlockedByModal(HWND target, HWND modal) {
  // Collects the parent chain of the modal window, then climbs from the target. A child of the
  // owner reaches the owner and is blocked. A control in the dialog stops at |modal| first, and an
  // unrelated window climbs to null, so both pass.
  std::vector<HWND> above_modal;
  for (HWND h = GetParent(modal); h; h = GetParent(h))
    above_modal.push_back(h);
  for (HWND h = target; h && h != modal; h = GetParent(h)) {
    if (std::find(above_modal.begin(), above_modal.end(), h) !=
        above_modal.end()) {
      return true;
    }
  }
  return false;
}

void OffsetTo(RECT* rect, int left, int top) {
  int width = rect->right - rect->left;
  int height = rect->bottom - rect->top;
  *rect = RECT{left, top, left + width, top + height};
}

}  // namespace

HWND GetInnermostModalWindow() {
  return ModalStack().empty() ? nullptr : ModalStack().back();
}

RECT GetMonitorsRect() {
  if (IsEmpty(g_monitors_rect)) {
    RECT all = {0, 0, 0, 0};
    EnumDisplayMonitors(nullptr, nullptr, &AddMonitor,
                        reinterpret_cast<LPARAM>(&all));
    g_monitors_rect = all;
  }
  return g_monitors_rect;
}

void ResetMonitorsRect() {
  g_monitors_rect = RECT{0, 0, 0, 0};
}

int RunModal(WindowContainer* window) {
  DCHECK_ON_UI_THREAD();
  MSG message;
  PeekMessageW(&message, nullptr, 0, 0, PM_NOREMOVE);
  HWND hwnd = window->GetHwnd();
  // Read before the push below; afterwards the innermost window would be this dialog itself.
  HWND parent = GetInnermostModalWindow();
  if (!parent)
    parent = GetParent(hwnd);
  ModalStack().push_back(hwnd);

  // Remembered so that a parent somebody else had disabled is not enabled when the dialog ends.
  bool parent_was_disabled = parent && !IsWindowEnabled(parent);
  if (parent)
    EnableWindow(parent, FALSE);
  // A dialog shown again after an earlier close starts open.
  window->ResetCloseState();
  CenterOnOwner(parent, window);
  window->SetVisible(true);
  SetActiveWindow(hwnd);
  SetForegroundWindow(hwnd);

  int result = 0;
  bool ended_by_message = false;
  bool quit = false;
  int quit_code = 0;
  while (!window->closing()) {
    BOOL got = GetMessageW(&message, nullptr, 0, 0);
    if (got == 0) {
      quit = true;
      quit_code = static_cast<int>(message.wParam);
      break;
    }
    if (got < 0)
      break;
    // Only messages addressed to the dialog itself can end the loop as a close; a WM_CLOSE for one
    // of its children is just dispatched. Once the dialog's window is destroyed, the next message
    // of whatever window takes this branch and ends the loop.
    if (message.hwnd == hwnd || !IsWindow(hwnd)) {
      bool close = message.message == WM_CLOSE;
      // The low four bits of a WM_SYSCOMMAND wParam are used by the system and have to be masked
      // off before comparing.
      bool system_close = message.message == WM_SYSCOMMAND &&
                          (message.wParam & 0xFFF0) == SC_CLOSE;
      TranslateMessage(&message);
      DispatchMessageW(&message);
      if (close || system_close || !IsWindow(hwnd)) {
        result = system_close ? 2 : static_cast<int>(message.wParam);
        ended_by_message = true;
        break;
      }
      continue;
    }
    if (IsMouseMessage(message.message) &&
        IsBlockedByModal(message.hwnd, hwnd)) {
      continue;
    }
    TranslateMessage(&message);
    DispatchMessageW(&message);
  }
  // A close sent straight to the window never passes through the queue; the
  // window kept its code.
  if (!ended_by_message && window->closing())
    result = window->close_code();

  ModalStack().pop_back();
  if (IsWindow(hwnd))
    window->SetVisible(false);
  if (parent) {
    if (!parent_was_disabled)
      EnableWindow(parent, TRUE);
    SetFocus(parent);
    // Going top-most and back puts the parent above the other ordinary windows without activating
    // it.
    SetWindowPos(parent, HWND_TOPMOST, 0, 0, 0, 0,
                 SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    SetWindowPos(parent, HWND_NOTOPMOST, 0, 0, 0, 0,
                 SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  }
  if (quit)
    PostQuitMessage(quit_code);
  return result;
}

void CenterOnOwner(HWND owner, WindowContainer* window) {
  RECT reference = {0, 0, 0, 0};
  if (!owner || !IsWindow(owner) || IsIconic(owner) ||
      !GetWindowRect(owner, &reference)) {
    SystemParametersInfoW(SPI_GETWORKAREA, 0, &reference, 0);
  }
  RECT bounds = window->GetBounds();
  int width = bounds.right - bounds.left;
  int height = bounds.bottom - bounds.top;
  OffsetTo(&bounds,
           reference.left + (reference.right - reference.left - width) / 2,
           reference.top + (reference.bottom - reference.top - height) / 2);
  // The bottom and right checks run after the top and left ones, so a window larger than the union
  // ends flush with its bottom and right edges.
  RECT all = GetMonitorsRect();
  if (bounds.left < all.left)
    OffsetTo(&bounds, all.left, bounds.top);
  if (bounds.top < all.top)
    OffsetTo(&bounds, bounds.left, all.top);
  if (bounds.bottom > all.bottom)
    OffsetTo(&bounds, bounds.left, all.bottom - height);
  if (bounds.right > all.right)
    OffsetTo(&bounds, all.right - width, bounds.top);
  window->SetBounds(&bounds);
}

void MoveIntoMonitor(WindowContainer* window, const RECT& rect) {
  if (IsEmpty(rect))
    return;
  MONITORINFO info = {};
  info.cbSize = sizeof(info);
  // A rectangle that touches no monitor is placed on the primary one.
  if (!GetMonitorInfoW(MonitorFromRect(&rect, MONITOR_DEFAULTTOPRIMARY),
                       &info)) {
    return;
  }
  const RECT& work = info.rcWork;
  int width = rect.right - rect.left;
  int height = rect.bottom - rect.top;
  RECT moved = rect;
  if (moved.left < work.left)
    OffsetTo(&moved, work.left, moved.top);
  if (moved.top < work.top)
    OffsetTo(&moved, moved.left, work.top);
  // For example, 200 wide at 1700 with a work area ending at 1800 moves to 1600.
  if (moved.right > work.right)
    OffsetTo(&moved, work.right - width, moved.top);
  if (moved.bottom > work.bottom)
    OffsetTo(&moved, moved.left, work.bottom - height);
  window->SetBounds(&moved);
}

}  // namespace velk_ui
