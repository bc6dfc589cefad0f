/*
 * Runs the capture as a loop inside the click handler: Capture enters a nested run with this
 * object as dispatcher, and Dispatch sees each message until it returns false. Both sides share
 * state_ and the stored ending message, which Dispatch fills and Capture delivers after the loop
 * returns.
 */
#include "AppUI/Form/ConfigForm/hot_key_edit.h"

#include "base/message_loop.h"
#include "platform/user.h"
#include "ui_framework/core/base/ui_messages.h"
#include "ui_framework/core/windows/window_container.h"
#include "ui_framework/widgets/hot_key/hot_key.h"

HotKeyEdit::HotKeyEdit(velk_ui::HotKey* box,
                       ConfigKey key,
                       ChangeCallback changed)
    : box_(box), key_(key), changed_(std::move(changed)) {
  box_->set_element_name("HotKeyControl");
  box_->set_text_color(kTextColor);
  box_->set_focus_text_color(kFocusedTextColor);
  box_->set_centred(true);
  box_->SetClickHandler([this](velk_ui::Control*) { Capture(); });
}

HotKeyEdit::~HotKeyEdit() {}

void HotKeyEdit::Capture() {
  // Read before the run, so that recording the same combination again calls nothing.
  const uint16_t before = box_->hot_key();
  state_ = kCapturing;
  box_->SetFocus(true);
  MessageLoop* current = MessageLoop::current();
  if (current && current->type() == MessageLoop::TYPE_UI) {
    auto* loop = static_cast<MessageLoopForUI*>(current);
    // Posted tasks would otherwise wait until the nested run is over.
    MessageLoop::ScopedNestableTaskAllower allow(loop);
    loop->RunWithDispatcher(this);
  }
  state_ = kEnded;
  if (box_->hot_key() != before && changed_)
    changed_(key_, box_->hot_key());
  // The message that ended the run goes first: posted again, it would come
  // after whatever followed it (a quick click's release before its press).
  if (has_ending_message_) {
    // Flag and message are taken out of the members before dispatch, as a handler reached from
    // here may start another Capture that writes them.
    has_ending_message_ = false;
    const MSG ending = ending_message_;
    TranslateMessage(&ending);
    DispatchMessageW(&ending);
  }
}

bool HotKeyEdit::Dispatch(const tagMSG& msg) {
  if (state_ == kEnded)
    return false;
  if (EndsCapture(msg)) {
    state_ = kEnded;
    // Handled as usual once the run is over.
    ending_message_ = msg;
    has_ending_message_ = true;
    return false;
  }
  TranslateMessage(&msg);
  DispatchMessageW(&msg);
  return true;
}

bool HotKeyEdit::EndsCapture(const tagMSG& msg) const {
  velk_ui::WindowContainer* window = box_->GetWindowContainer();
  const HWND own = window ? window->GetHwnd() : nullptr;
  // The range starts above WM_MOUSEMOVE, so moves never end the run.
  if (msg.message >= WM_LBUTTONDOWN && msg.message <= WM_MOUSELAST) {
    if (msg.message == WM_MOUSEWHEEL)
      return true;
    if (!(msg.wParam & (MK_LBUTTON | MK_MBUTTON | MK_RBUTTON)))
      return false;
    // Signed casts keep points left of or above the window: 0xFFFB is -5, not 65531.
    POINT point = {static_cast<int16_t>(LOWORD(msg.lParam)),
                   static_cast<int16_t>(HIWORD(msg.lParam))};
    // A point that cannot be converted counts as outside.
    if (!ClientToScreen(msg.hwnd, &point) || !box_->ScreenToClient(&point))
      return true;
    return point.x < 0 || point.y < 0 || point.x >= box_->GetWidth() ||
           point.y >= box_->GetHeight();
  }
  if (msg.message == UIM_WINDOWACTIVATED)
    return msg.hwnd != own;
  return msg.message == UIM_APPDEACTIVATED;
}
