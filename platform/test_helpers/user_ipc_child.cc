// A second process for the cross-process window tests. It creates a
// top-level window of class "RTLog" (title "Viewer") and a message-only
// window of class "IPCMessageListener", writes both handles as one line of
// decimal numbers to stdout, and pumps messages until the top-level window
// is closed. Both windows answer:
//
//   WM_COPYDATA  sends the same data back to the window in wParam (when
//                there is one) and returns cbData * 3 + dwData (-1 when the
//                echo was not answered with 1)
//   WM_USER+1    returns wParam + lParam
//   WM_USER+2    (posted, wParam = a window) sends WM_USER+3 to it and
//                keeps the answer
//   WM_USER+4    returns 44
//   WM_USER+5    returns the answer kept by WM_USER+2
//   WM_USER+10   stops pumping until the named event argv[1] is set
//   WM_USER+11   ends the process at once (exit code 7)
//
// With argv[2] and argv[3] (a named event and a window of another process)
// it first waits for the event without looking for messages, then sends
// WM_USER+3 to that window from a thread of its own that has no windows,
// and keeps the answer for WM_USER+5 before it pumps.

#include <stdio.h>
#include <unistd.h>

#include <stdlib.h>

#include <string>
#include <thread>

#include "platform/copydata.h"
#include "platform/kernel.h"
#include "platform/user.h"

namespace {

std::wstring g_release_event;
HWND g_top = nullptr;
LRESULT g_mutual_answer = 0;

LRESULT CALLBACK ChildProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  switch (msg) {
    case WM_COPYDATA: {
      auto* copy = reinterpret_cast<COPYDATASTRUCT*>(lp);
      HWND back = reinterpret_cast<HWND>(wp);
      if (back && SendMessageW(back, WM_COPYDATA,
                               reinterpret_cast<WPARAM>(hwnd), lp) != 1)
        return -1;
      return static_cast<LRESULT>(copy->cbData) * 3 +
             static_cast<LRESULT>(copy->dwData);
    }
    case WM_USER + 1:
      return static_cast<LRESULT>(wp + static_cast<WPARAM>(lp));
    case WM_USER + 2:
      g_mutual_answer =
          SendMessageW(reinterpret_cast<HWND>(wp), WM_USER + 3, 0, 0);
      return 0;
    case WM_USER + 4:
      return 44;
    case WM_USER + 5:
      return g_mutual_answer;
    case WM_USER + 10: {
      HANDLE event = OpenEventW(SYNCHRONIZE, FALSE, g_release_event.c_str());
      if (event) {
        WaitForSingleObject(event, 20000);
        CloseHandle(event);
      }
      return 10;
    }
    case WM_USER + 11:
      _exit(7);
    case WM_DESTROY:
      if (hwnd == g_top)
        PostQuitMessage(0);
      return 0;
  }
  return DefWindowProcW(hwnd, msg, wp, lp);
}

HWND Make(const wchar_t* class_name, const wchar_t* title, HWND parent) {
  WNDCLASSEXW wc = {};
  wc.cbSize = sizeof(wc);
  wc.lpfnWndProc = ChildProc;
  wc.lpszClassName = class_name;
  RegisterClassExW(&wc);
  return CreateWindowExW(0, class_name, title, 0, 0, 0, 0, 0, parent, nullptr,
                         nullptr, nullptr);
}

std::wstring Wide(const char* text) {
  std::wstring wide;
  for (const char* p = text; *p; ++p)
    wide += static_cast<wchar_t>(static_cast<unsigned char>(*p));
  return wide;
}

void HoldThenSend(const char* hold_name, const char* window) {
  HANDLE hold = OpenEventW(SYNCHRONIZE, FALSE, Wide(hold_name).c_str());
  if (!hold)
    return;
  WaitForSingleObject(hold, 60000);
  CloseHandle(hold);
  HWND target = reinterpret_cast<HWND>(
      static_cast<uintptr_t>(strtoul(window, nullptr, 10)));
  std::thread([target] {
    DWORD_PTR answer = 0;
    if (SendMessageTimeoutW(target, WM_USER + 3, 0, 0, SMTO_NORMAL, 60000,
                            &answer))
      g_mutual_answer = static_cast<LRESULT>(answer);
  }).join();
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2)
    return 2;
  g_release_event = Wide(argv[1]);
  g_top = Make(L"RTLog", L"Viewer", nullptr);
  HWND listener = Make(L"IPCMessageListener", nullptr, HWND_MESSAGE);
  if (!g_top || !listener)
    return 2;
  printf("%lu %lu\n",
         static_cast<unsigned long>(reinterpret_cast<uintptr_t>(g_top)),
         static_cast<unsigned long>(reinterpret_cast<uintptr_t>(listener)));
  fflush(stdout);
  if (argc >= 4)
    HoldThenSend(argv[2], argv[3]);
  MSG msg;
  while (GetMessageW(&msg, nullptr, 0, 0) > 0)
    DispatchMessageW(&msg);
  return 0;
}
