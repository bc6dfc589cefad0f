// The toasts of the program: at most one short text at a time over the
// main window, hidden again once its time has passed, counted in the ticks
// of a one-second timer that runs from the toast's start until it is
// hidden. Any thread may ask for a toast; the window lives on the UI
// thread.

#ifndef APPUI_FORM_TOAST_MANAGER_H_
#define APPUI_FORM_TOAST_MANAGER_H_

#include <memory>
#include <string>

#include "base/timer.h"
#include "common/singleton_adapter.h"

class ToastBox;

class ToastManager : public SingletonAdapter<ToastManager> {
 public:
  static constexpr int kTickMs = 1000;

  // Shows |text| for |duration_ms| (from the UI thread at once, from any
  // other by a task posted to it). Dropped while the main window is hidden
  // or missing.
  static void Toast(const std::wstring& text, int duration_ms);

  // Closes and forgets the toast window (the main window's close).
  void CloseToast();
  // Null until the first toast shown.
  ToastBox* toast_box() const { return box_.get(); }
  // Whether a toast's time is being counted.
  bool ticking() const { return timer_.IsRunning(); }

 private:
  friend struct DefaultSingletonTraits<ToastManager>;

  ToastManager();
  ~ToastManager() override;

  void ShowToast(const std::wstring& text, int duration_ms);
  void OnTimer();

  std::shared_ptr<ToastBox> box_;
  base::RepeatingTimer<ToastManager> timer_;
};

#endif  // APPUI_FORM_TOAST_MANAGER_H_
