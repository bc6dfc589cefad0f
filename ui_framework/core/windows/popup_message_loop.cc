/*
 * Run takes messages off the thread's queue and asks the rule about each one before dispatching
 * it. A wake-up with another message behind it is dispatched with armed_ set, so that FilterProc
 * can hand the message the pump takes to TakeFromPump. That applies the same rule and sets ended_,
 * which Run sees once the dispatch returns. The outcome stays in the quit and repost fields for
 * the owner to act on after Run.
 */
#include "ui_framework/core/windows/popup_message_loop.h"

#include <wchar.h>

#include <utility>

#include "base/message_pump_win.h"
#include "platform/user.h"

namespace velk_ui {

// static
PopupMessageLoop* PopupMessageLoop::armed_ = nullptr;

PopupMessageLoop::PopupMessageLoop(Rule rule, bool translate_ending)
    : rule_(std::move(rule)), translate_ending_(translate_ending) {}

PopupMessageLoop::~PopupMessageLoop() {
  if (armed_ == this)
    armed_ = nullptr;
  if (hook_)
    UnhookWindowsHookEx(hook_);
}

void PopupMessageLoop::Run() {
  hook_ = SetWindowsHookExW(WH_MSGFILTER, &FilterProc, nullptr,
                            GetCurrentThreadId());
  MSG message = {};
  while (!ended_) {
    const BOOL got = GetMessageW(&message, nullptr, 0, 0);
    if (got == 0) {
      // GetMessageW has taken the WM_QUIT off the queue, so its code is kept for the owner;
      // nothing here posts it again.
      quit_ = true;
      quit_code_ = static_cast<int>(message.wParam);
      break;
    }
    if (got < 0)
      break;
    const Step step = rule_(message);
    if (step == Step::kEndDropped)
      break;
    if (step == Step::kEndReposted) {
      repost_ = true;
      reposted_ = message;
      break;
    }
    Dispatch(&message, step == Step::kEndAfterDispatch);
    if (step == Step::kEndAfterDispatch)
      break;
  }
  UnhookWindowsHookEx(hook_);
  hook_ = nullptr;
}

void PopupMessageLoop::Dispatch(MSG* message, bool ending) {
  if (!ending || translate_ending_)
    TranslateMessage(message);
  const bool arm = hook_ && !armed_ && IsWakeUpWithMessageBehind(*message);
  if (arm)
    armed_ = this;
  DispatchMessageW(message);
  // Still armed means the pump never called the filter. The comparison leaves alone an arming that
  // belongs to another loop.
  if (arm && armed_ == this)
    armed_ = nullptr;
}

// static
bool PopupMessageLoop::IsWakeUpWithMessageBehind(const MSG& message) {
  if (message.message != base::MessagePumpForUI::kMsgHaveWork)
    return false;
  wchar_t name[64] = {};
  if (!GetClassNameW(message.hwnd, name, 64) ||
      wcscmp(name, base::MessagePumpForUI::WindowClassName()) != 0) {
    return false;
  }
  // The pump handles a quit itself, without the filter.
  MSG next;
  return PeekMessageW(&next, nullptr, 0, 0, PM_NOREMOVE) &&
         next.message != WM_QUIT;
}

// static
LRESULT CALLBACK PopupMessageLoop::FilterProc(int code,
                                              WPARAM wparam,
                                              LPARAM lparam) {
  PopupMessageLoop* loop = armed_;
  if (code == base::MessagePumpForUI::kMessageFilterCode && loop) {
    // Disarmed before the rule runs, so a filter call made while TakeFromPump dispatches the
    // message does not come back to this loop.
    armed_ = nullptr;
    if (loop->TakeFromPump(*reinterpret_cast<const MSG*>(lparam)))
      return TRUE;
  }
  return CallNextHookEx(nullptr, code, wparam, lparam);
}

bool PopupMessageLoop::TakeFromPump(const MSG& message) {
  const Step step = rule_(message);
  // False leaves the message to the pump, which dispatches it itself.
  if (step == Step::kDispatch)
    return false;
  ended_ = true;
  if (step == Step::kEndReposted) {
    repost_ = true;
    reposted_ = message;
  } else if (step == Step::kEndAfterDispatch) {
    // Dispatched here rather than by the pump, so it is translated as the
    // loop's own would be.
    MSG copy = message;
    Dispatch(&copy, true);
  }
  return true;
}

}  // namespace velk_ui
