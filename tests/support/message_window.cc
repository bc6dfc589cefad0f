/*
 * Makes 1x1 message-only windows of one shared class and gives each its own procedure after
 * creation.
 */
#include "support/message_window.h"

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
  // Messages sent during creation, such as WM_NCCREATE, therefore reach DefWindowProcW and not
  // |proc|.
  if (hwnd && proc != &DefWindowProcW)
    SetWindowLongPtrW(hwnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(proc));
  return hwnd;
}

}  // namespace test_support
