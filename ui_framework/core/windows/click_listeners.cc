/*
 * Keeps the handles in one vector that every function here reaches through the same accessor. A
 * notification first prunes handles that no longer name a window, then posts to the rest, so
 * listeners react later from their own message queues.
 */
#include "ui_framework/core/windows/click_listeners.h"

#include <algorithm>

#include "platform/user.h"
#include "ui_framework/core/base/ui_messages.h"

namespace velk_ui {

namespace {

std::vector<HWND>& Listeners() {
  // Allocated once and never deleted, so the list outlives the destruction of static objects at
  // exit.
  static std::vector<HWND>* listeners = new std::vector<HWND>;
  return *listeners;
}

}  // namespace

void AddClickListener(HWND hwnd) {
  std::vector<HWND>& listeners = Listeners();
  if (std::find(listeners.begin(), listeners.end(), hwnd) == listeners.end())
    listeners.push_back(hwnd);
}

void RemoveClickListener(HWND hwnd) {
  std::vector<HWND>& listeners = Listeners();
  listeners.erase(std::remove(listeners.begin(), listeners.end(), hwnd),
                  listeners.end());
}

const std::vector<HWND>& ClickListeners() {
  return Listeners();
}

void NotifyClickListeners(HWND clicked) {
  std::vector<HWND>& listeners = Listeners();
  listeners.erase(std::remove_if(listeners.begin(), listeners.end(),
                                 [](HWND hwnd) { return !IsWindow(hwnd); }),
                  listeners.end());
  // Iterating over a copy keeps the loop valid whatever happens to the list meanwhile.
  for (HWND listener : std::vector<HWND>(listeners)) {
    if (listener != clicked) {
      PostMessageW(listener, UIM_OTHERWINDOWCLICKED,
                   reinterpret_cast<WPARAM>(clicked), 0);
    }
  }
}

}  // namespace velk_ui
