#include "support/message_window.h"

#include <chrono>

namespace test_support {

namespace {

const wchar_t kClassName[] = L"QirvoTestMessageWindow";

}  // namespace

HWND MakeMessageWindow(WNDPROC proc) {
  // Static initialisation: windows are made from several threads.
  static const ATOM atom = [] {
    WNDCLASSEXW wc = {};
    wc.cbSize = sizeof(wc);
    wc.lpfnWndProc = &DefWindowProcW;
    wc.lpszClassName = kClassName;
    return RegisterClassExW(&wc);
  }();
  if (!atom)
    return nullptr;
  HWND hwnd = CreateWindowExW(0, kClassName, L"", 0, 0, 0, 1, 1, HWND_MESSAGE,
                              nullptr, nullptr, nullptr);
  if (hwnd && proc != &DefWindowProcW)
    SetWindowLongPtrW(hwnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(proc));
  return hwnd;
}

bool PumpMessagesUntil(const std::function<bool()>& done) {
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (!done()) {
    if (std::chrono::steady_clock::now() >= deadline)
      return done();
    MsgWaitForMultipleObjects(0, nullptr, FALSE, 100, QS_ALLINPUT);
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE))
      DispatchMessageW(&msg);
  }
  return true;
}

}  // namespace test_support
