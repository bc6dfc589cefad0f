// A statistics monitor: a window of the class "TfrmMonitor" with the
// monitor's title. It prints "ready" once the window exists, then one line
// "<dwData> <type> <total> <size>" per WM_COPYDATA it gets, with the 16-bit
// type and 32-bit total read from the record's place. The test kills it;
// it ends by itself after five minutes. Given the name of an event, it hangs
// at its first count, printed, until that event is set (a monitor that
// does not answer), then answers and goes on.
//
// Usage: stat_monitor_child [release_event]

#include <stdint.h>
#include <stdio.h>
#include <string.h>
#include <unistd.h>

#include <string>

#include "platform/copydata.h"
#include "platform/kernel.h"
#include "platform/user.h"

namespace {

std::wstring g_release_event;

void Say(const std::string& line) {
  const std::string text = line + "\n";
  // Straight to the pipe: nothing waits in a buffer.
  if (write(STDOUT_FILENO, text.data(), text.size()) !=
      static_cast<ssize_t>(text.size())) {
    _exit(5);
  }
}

LRESULT CALLBACK MonitorProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  if (msg == WM_COPYDATA) {
    const auto* copy = reinterpret_cast<const COPYDATASTRUCT*>(lp);
    uint16_t type = 0;
    int32_t total = 0;
    if (copy->cbData >= 8) {
      memcpy(&type, copy->lpData, sizeof(type));
      memcpy(&total, static_cast<const uint8_t*>(copy->lpData) + 4,
             sizeof(total));
    }
    Say(std::to_string(copy->dwData) + " " + std::to_string(type) + " " +
        std::to_string(total) + " " + std::to_string(copy->cbData));
    if (!g_release_event.empty()) {
      HANDLE event = OpenEventW(SYNCHRONIZE, FALSE, g_release_event.c_str());
      g_release_event.clear();
      if (!event)
        _exit(4);
      // Longer than any wait of the test, which sets it on every path.
      WaitForSingleObject(event, 180000);
      CloseHandle(event);
    }
    return 1;
  }
  if (msg == WM_DESTROY)
    PostQuitMessage(0);
  return DefWindowProcW(hwnd, msg, wp, lp);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc > 1)
    g_release_event.assign(argv[1], argv[1] + strlen(argv[1]));
  WNDCLASSEXW wc = {};
  wc.cbSize = sizeof(wc);
  wc.lpfnWndProc = &MonitorProc;
  wc.lpszClassName = L"TfrmMonitor";
  if (!RegisterClassExW(&wc))
    return 2;
  HWND window = CreateWindowExW(
      0, L"TfrmMonitor", L"\u7edf\u8ba1\u6570\u636e\u76d1\u63a7", WS_OVERLAPPED,
      0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
  if (!window)
    return 3;
  SetTimer(window, 1, 300000, nullptr);
  Say("ready");
  MSG msg;
  while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
    if (msg.message == WM_TIMER)
      break;
    DispatchMessageW(&msg);
  }
  DestroyWindow(window);
  return 0;
}
