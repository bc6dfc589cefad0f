#ifndef APP_IPC_MESSAGE_LISTENER_H_
#define APP_IPC_MESSAGE_LISTENER_H_

#include <functional>

#include "base/basictypes.h"
#include "platform/user.h"
#include "ui_framework/core/base/native_window.h"

namespace DataExchange {

// An invisible message-only window whose messages go to a handler.
class IPCMessageListener : public velk_ui::NativeWindowOwner {
 public:
  typedef std::function<LRESULT(HWND, UINT, WPARAM, LPARAM)> Handler;

  IPCMessageListener();
  // Destroys the window and unregisters its class.
  ~IPCMessageListener() override;

  // Makes the window (class "IPCMessageListener"); null on failure.
  HWND Create();
  HWND window() const { return window_; }

  void set_handler(const Handler& handler) { handler_ = handler; }

 private:
  // velk_ui::NativeWindowOwner:
  bool HandleNativeMessage(HWND hwnd,
                           UINT message,
                           WPARAM wparam,
                           LPARAM lparam,
                           LRESULT* result) override;
  void OnNativeWindowDestroyed(HWND hwnd) override;

  HWND window_;
  Handler handler_;

  DISALLOW_COPY_AND_ASSIGN(IPCMessageListener);
};

}  // namespace DataExchange

#endif  // APP_IPC_MESSAGE_LISTENER_H_
