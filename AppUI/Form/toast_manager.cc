#include "AppUI/Form/toast_manager.h"

#include <limits.h>
#include <stdint.h>

#include <algorithm>

#include "AppUI/Form/main_window_form.h"
#include "AppUI/Form/toast_box.h"
#include "base/message_loop.h"
#include "common/main_message_loop.h"
#include "common/thread_in_self.h"
#include "ui_framework/core/windows/form.h"

ToastManager::ToastManager() = default;

ToastManager::~ToastManager() {
  timer_.Stop();
  box_.reset();
}

// static
void ToastManager::Toast(const std::wstring& text, int duration_ms) {
  MessageLoop* ui_loop = qirvo::GetMainMessageLoop();
  if (!ui_loop)
    return;
  if (MessageLoop::current() == ui_loop) {
    GetInstance()->ShowToast(text, duration_ms);
    return;
  }
  ui_loop->PostTask(FROM_HERE, baseutils::NewFunctionTask([text, duration_ms] {
                      ToastManager::Toast(text, duration_ms);
                    }));
}

void ToastManager::ShowToast(const std::wstring& text, int duration_ms) {
  velk_ui::Form* main = GetMainWindowForm();
  HWND main_window = main ? main->GetHwnd() : nullptr;
  if (!main_window || !IsWindow(main_window) || !IsWindowVisible(main_window)) {
    return;
  }
  if (!box_) {
    // The same window serves every later toast; it floats over, and is
    // owned by, the main window.
    box_ = std::make_shared<ToastBox>();
    if (!box_->Create(main_window)) {
      box_.reset();
      return;
    }
  }
  // A toast still showing is replaced, not stacked.
  box_->SetVisible(false);
  box_->SetToastText(text);
  box_->set_shown_ms(0);
  box_->set_display_ms(duration_ms);
  box_->UpdateLayout();
  // Its time counts from now, tick by tick, until it is hidden.
  timer_.Stop();
  timer_.Start(FROM_HERE, base::TimeDelta::FromMilliseconds(kTickMs), this,
               &ToastManager::OnTimer);
}

void ToastManager::OnTimer() {
  if (!box_) {
    timer_.Stop();
    return;
  }
  std::shared_ptr<ToastBox> box = box_;
  if (box->shown_ms() < box->display_ms()) {
    const int64_t shown = static_cast<int64_t>(box->shown_ms()) + kTickMs;
    box->set_shown_ms(static_cast<int>(std::min<int64_t>(shown, INT_MAX)));
  }
  if (box->shown_ms() >= box->display_ms()) {
    box->SetVisible(false);
    // Nothing to count until the next toast: the program sleeps.
    timer_.Stop();
  }
}

void ToastManager::CloseToast() {
  if (box_ && box_->GetHwnd() && IsWindow(box_->GetHwnd()))
    SendMessageW(box_->GetHwnd(), WM_SYSCOMMAND, SC_CLOSE, 0);
  box_.reset();
}
