/*
 * Runs a window as a menu-like pop-up: RunPopup shows it, pumps messages through a nested loop and
 * hides it again, while Classify decides for each message whether the loop goes on, ends, or hands
 * the message back to the queue. Showing and hiding reach the play bar only through the two hooks,
 * called from OnShow and OnHide. The window is placed before it runs, as ShowOver does, because
 * RunPopup keeps its position and size.
 */
#include "AppUI/PlayingList/playinglist_form.h"

#include <utility>

#include "AppUI/PlayControlPanel/play_control_panel.h"
#include "AppUI/PlayingList/playing_list_panel.h"
#include "platform/input.h"
#include "platform/window_manager.h"
#include "ui_framework/core/base/ui_messages.h"
#include "ui_framework/widgets/buttons/button.h"
#include "ui_framework/widgets/buttons/check_box_button.h"

namespace {

// Presses that end the pop-up when they are meant for another window.
const UINT kClientPresses[] = {WM_LBUTTONDOWN, WM_LBUTTONDBLCLK, WM_RBUTTONDOWN,
                               WM_RBUTTONDBLCLK, WM_MBUTTONDOWN};
const UINT kNonClientPresses[] = {WM_NCLBUTTONDOWN, WM_NCLBUTTONDBLCLK,
                                  WM_NCRBUTTONDOWN, WM_NCRBUTTONDBLCLK,
                                  WM_NCMBUTTONDOWN};
// Keys that end the pop-up after they reached it.
const WPARAM kEndKeys[] = {VK_ESCAPE, VK_MENU};

// The length comes from the array's type, so a table can grow without a count to update. The
// table's entries and |value| must have the same type, or T cannot be deduced.
template <typename T, size_t N>
bool OneOf(const T (&table)[N], T value) {
  for (const T& entry : table) {
    if (entry == value)
      return true;
  }
  return false;
}

}  // namespace

// The lambdas keep |bar| as a plain pointer, so the bar has to outlive every call of the hooks.
// Without a bar both hooks stay empty, and OnShow and OnHide skip them.
PlayinglistForm::Hooks PlayinglistForm::Hooks::ForPlayBar(
    PlayControlPanel* bar) {
  Hooks hooks;
  if (!bar)
    return hooks;
  hooks.set_switcher_state = [bar](int state) {
    bar->playing_list_switch()->SetCheckState(state);
  };
  hooks.remember_close_point = [bar](POINT cursor) {
    bar->set_popup_close_point(cursor);
  };
  return hooks;
}

PlayinglistForm::PlayinglistForm(std::unique_ptr<velk_ui::Container> panel,
                                 Hooks hooks)
    : hooks_(std::move(hooks)) {
  set_element_name("PlayinglistForm");
  SetWindowTitle(L"播放列表");
  DisableMaximize();
  SetLayered(true);
  panel_ = AddChild(std::move(panel));
  close_ = AddChild(std::make_unique<velk_ui::Button>());
  close_->set_element_name("Playinglist_Close");
  close_->set_no_focus(true);
  set_cancel_control(close_);
  close_->SetClickHandler(
      [this](velk_ui::Control* sender) { OnCloseClicked(sender); });
}

PlayinglistForm::~PlayinglistForm() {
  if (GetHwnd())
    DestroyWindow(GetHwnd());
}

void PlayinglistForm::PlaceOver(const RECT& bar) {
  const int width = GetWidth();
  const int height = GetHeight();
  // A 200 by 120 window over a bar whose top is 600 and right edge 900 gets {700, 480, 900, 600}.
  const RECT bounds = {bar.right - width, bar.top - height, bar.right, bar.top};
  SetBounds(&bounds);
}

bool PlayinglistForm::OnMouseDown(const velk_ui::MouseEvent& event) {
  return WindowContainer::OnMouseDown(event);
}

bool PlayinglistForm::OnMouseMove(const velk_ui::MouseEvent& event) {
  return WindowContainer::OnMouseMove(event);
}

bool PlayinglistForm::OnMouseUp(const velk_ui::MouseEvent& event) {
  return WindowContainer::OnMouseUp(event);
}

void PlayinglistForm::OnDoubleClick(int x, int y) {
  WindowContainer::OnDoubleClick(x, y);
}

void PlayinglistForm::ApplySkin(bool layout, velk_ui::SkinItem* item) {
  WindowContainer::ApplySkin(layout, item);
  if (!layout)
    Invalidate(nullptr);
}

int PlayinglistForm::ShowOver(velk_ui::Form* form, velk_ui::Control* bar) {
  auto* popup = dynamic_cast<PlayinglistForm*>(form);
  if (!popup || !bar)
    return 0;
  POINT corner = {0, 0};
  bar->ClientToScreen(&corner);
  const RECT bounds = {corner.x, corner.y, corner.x + bar->GetWidth(),
                       corner.y + bar->GetHeight()};
  popup->PlaceOver(bounds);
  return popup->RunPopup();
}

std::shared_ptr<velk_ui::Form> PlayinglistForm::MakeForProgram(
    PlayControlPanel* bar) {
  auto panel = std::make_unique<PlayingListPanel>(
      SongListServices::Program(),
      [bar] { return bar ? bar->GetPlayinglistAdapter() : nullptr; });
  panel->ShowPlaylist(kPlayingListId);
  return std::make_shared<PlayinglistForm>(std::move(panel),
                                           Hooks::ForPlayBar(bar));
}

void PlayinglistForm::OnShow() {
  if (hooks_.set_switcher_state)
    hooks_.set_switcher_state(velk_ui::CheckBoxButton::kFull);
}

void PlayinglistForm::OnHide() {
  // Stays (-1, -1) when the cursor cannot be read.
  POINT cursor = {-1, -1};
  GetCursorPos(&cursor);
  if (hooks_.remember_close_point)
    hooks_.remember_close_point(cursor);
  if (hooks_.set_switcher_state)
    hooks_.set_switcher_state(velk_ui::CheckBoxButton::kClear);
}

void PlayinglistForm::OnCloseClicked(velk_ui::Control* sender) {
  // Posted rather than handled here, so that the loop in RunPopup takes it from the queue, ends on
  // it and answers its wParam, 0.
  if (GetHwnd())
    PostMessageW(GetHwnd(), WM_CLOSE, 0, 0);
}

// The tests run in order and the first match wins. Messages for the pop-up itself, other than its
// close and the end keys, mostly fall through to plain dispatch; a WM_CLOSE for another window
// does too and leaves the pop-up open.
velk_ui::PopupMessageLoop::Step PlayinglistForm::Classify(
    const MSG& message) const {
  using Step = velk_ui::PopupMessageLoop::Step;
  const UINT id = message.message;
  const bool other = message.hwnd != GetHwnd();
  if (id == WM_CLOSE && !other)
    return Step::kEndAfterDispatch;
  if ((id == WM_KEYDOWN || id == WM_SYSKEYDOWN) &&
      OneOf(kEndKeys, message.wParam)) {
    return Step::kEndAfterDispatch;
  }
  if (other && OneOf(kNonClientPresses, id))
    return Step::kEndDropped;
  if (id == UIM_ENDPOPUPLOOP)
    return Step::kEndReposted;
  // The click still reaches the window it was meant for, after the pop-up
  // is gone.
  if (other && OneOf(kClientPresses, id))
    return Step::kEndReposted;
  if (id == UIM_APPDEACTIVATED)
    return Step::kEndAfterDispatch;
  return Step::kDispatch;
}

int PlayinglistForm::RunPopup() {
  // A handler run by the loop can call back into here; the inner call must not start a second loop
  // or hide the window under the first.
  if (popup_running())
    return 0;
  set_popup_running(true);
  ResetCloseState();
  // Read before SetVisible changes it: only a pop-up that was hidden is shown and told so through
  // OnShow.
  const bool was_visible = IsVisible();
  Control::SetVisible(true);
  if (!was_visible && GetHwnd()) {
    ::ShowWindow(GetHwnd(), SW_SHOWNOACTIVATE);
    OnShow();
  }
  SyncNativeWindow();
  if (GetHwnd()) {
    SetWindowPos(GetHwnd(), HWND_TOP, 0, 0, 0, 0,
                 SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    SetForegroundWindow(GetHwnd());
  }

  int result = 0;
  velk_ui::PopupMessageLoop loop(
      [this, &result](const MSG& message) {
        // Noted before the message is classified, so a close posted with wParam 6 makes RunPopup
        // answer 6; each other way to end leaves 0.
        if (message.message == WM_CLOSE && message.hwnd == GetHwnd())
          result = static_cast<int>(message.wParam);
        return Classify(message);
      },
      true);
  loop.Run();

  // Hidden before anything is posted again, so a click meant for the window behind finds the
  // pop-up gone.
  SetVisible(false);
  set_popup_running(false);
  // The nested loop took the quit from the queue; posting it again with its code lets the outer
  // loop end as well.
  if (loop.quit())
    PostQuitMessage(loop.quit_code());
  if (loop.repost()) {
    const MSG& again = loop.reposted();
    PostMessageW(again.hwnd, again.message, again.wParam, again.lParam);
  }
  return result;
}
