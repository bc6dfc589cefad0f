// The time from the first navigation of a page to its first paint on the
// display, against a native child window of the same size painting the
// same colour from its creation, and the memory the browser module (with
// the toolkit and engine it brings) adds to the process. Runs on an Xvfb of
// its own, in a temporary home.

#include <stdio.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <memory>
#include <string>

#include "browser_host_test_util.h"
#include "platform/com.h"
#include "platform/gdi.h"
#include "platform/kernel.h"
#include "platform/window_manager.h"
#include "process_meter.h"
#include "support/temp_folder.h"
#include "support/xvfb.h"

// X11's headers after the layer's.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace {

const int kWidth = 800, kHeight = 600;
const COLORREF kColour = RGB(0x20, 0x90, 0x40);  // 0x209040 on screen.
const unsigned long kScreenColour = 0x209040;
const RECT kPlace = {20, 20, 780, 580};
const int kRounds = 5;

double Seconds(std::chrono::steady_clock::duration d) {
  return std::chrono::duration<double>(d).count();
}

// Resident memory of the process, in kilobytes.
long ResidentKb() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.compare(0, 6, "VmRSS:") == 0)
      return atol(line.c_str() + 6);
  }
  return 0;
}

// Pumps the thread's messages until the display shows the colour at the
// middle of |place|; false after a minute.
bool AwaitColour(Display* display, const RECT& place) {
  int x = (place.left + place.right) / 2, y = (place.top + place.bottom) / 2;
  auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(1);
  while (std::chrono::steady_clock::now() < deadline) {
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
      TranslateMessage(&msg);
      DispatchMessageW(&msg);
    }
    XImage* image = XGetImage(display, DefaultRootWindow(display), x, y, 1, 1,
                              AllPlanes, ZPixmap);
    unsigned long pixel = image ? XGetPixel(image, 0, 0) & 0xFFFFFF : 0;
    if (image)
      XDestroyImage(image);
    if (pixel == kScreenColour)
      return true;
    MsgWaitForMultipleObjects(0, nullptr, FALSE, 1, QS_ALLINPUT);
  }
  return false;
}

LRESULT CALLBACK PaintProc(HWND hwnd, UINT message, WPARAM wp, LPARAM lp) {
  if (message == WM_PAINT) {
    PAINTSTRUCT paint;
    HDC dc = BeginPaint(hwnd, &paint);
    HBRUSH brush = CreateSolidBrush(kColour);
    RECT client;
    GetClientRect(hwnd, &client);
    FillRect(dc, &client, brush);
    DeleteObject(brush);
    EndPaint(hwnd, &paint);
    return 0;
  }
  return DefWindowProcW(hwnd, message, wp, lp);
}

HWND MakeTop() {
  HWND top =
      CreateWindowExW(0, L"WebPageBenchTop", L"bench", WS_POPUP | WS_VISIBLE, 0,
                      0, kWidth, kHeight, nullptr, nullptr, nullptr, nullptr);
  UpdateWindow(top);
  return top;
}

// From the creation of a painting child window to its colour on screen.
double NativeFirstPaint(Display* display) {
  HWND top = MakeTop();
  auto start = std::chrono::steady_clock::now();
  CreateWindowExW(0, L"WebPageBenchChild", L"", WS_CHILD | WS_VISIBLE,
                  kPlace.left, kPlace.top, kPlace.right - kPlace.left,
                  kPlace.bottom - kPlace.top, top, nullptr, nullptr, nullptr);
  bool shown = AwaitColour(display, kPlace);
  double seconds = Seconds(std::chrono::steady_clock::now() - start);
  DestroyWindow(top);
  return shown ? seconds : -1;
}

// From Navigate2 to the page's colour on screen.
double PageFirstPaint(Display* display, const std::wstring& url) {
  HWND top = MakeTop();
  webbrowser::TestHost host(top);
  double seconds = -1;
  if (host.Create(kPlace)) {
    VARIANT target, empty;
    VariantInit(&target);
    VariantInit(&empty);
    target.vt = VT_BSTR;
    target.bstrVal = SysAllocString(url.c_str());
    auto start = std::chrono::steady_clock::now();
    host.browser()->Navigate2(&target, &empty, &empty, &empty, &empty);
    if (AwaitColour(display, kPlace))
      seconds = Seconds(std::chrono::steady_clock::now() - start);
    VariantClear(&target);
  }
  host.Destroy();
  DestroyWindow(top);
  return seconds;
}

// Measures and prints; the toolkit stays connected to the display until
// the process ends, so this runs in a child that ends before the display.
int Measure(const test_support::TempFolder& home) {
  Display* display = XOpenDisplay(getenv("DISPLAY"));
  if (!display)
    return 1;
  OleInitialize(nullptr);
  WNDCLASSEXW top_class = {};
  top_class.cbSize = sizeof(top_class);
  top_class.lpfnWndProc = DefWindowProcW;
  top_class.hbrBackground = static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
  top_class.lpszClassName = L"WebPageBenchTop";
  RegisterClassExW(&top_class);
  WNDCLASSEXW child_class = top_class;
  child_class.lpfnWndProc = PaintProc;
  child_class.hbrBackground = nullptr;
  child_class.lpszClassName = L"WebPageBenchChild";
  RegisterClassExW(&child_class);
  std::ofstream(home.Path("page.html"))
      << "<html><body style='margin:0;background:#209040'></body></html>";
  std::wstring url = L"file://" + home.WidePath("page.html");

  // A window shown first, so the memory compared is the module's alone.
  double native_first = NativeFirstPaint(display);
  long before_kb = ResidentKb();
  double page_first = PageFirstPaint(display, url);
  long after_kb = ResidentKb();
  // Warm: the module loaded and its engine's processes started.
  double native_total = 0, page_total = 0;
  for (int round = 0; round < kRounds; ++round) {
    native_total += NativeFirstPaint(display);
    page_total += PageFirstPaint(display, url);
  }
  printf(
      "web_page: first navigation to first paint, cold: %.1f ms "
      "(native child window %.1f ms)\n",
      page_first * 1000, native_first * 1000);
  printf(
      "web_page: warm, mean of %d: page %.1f ms, native child window "
      "%.1f ms, ratio %.1f\n",
      kRounds, page_total / kRounds * 1000, native_total / kRounds * 1000,
      native_total > 0 ? page_total / native_total : 0.0);
  printf(
      "web_page: memory the module adds: %.1f MB resident (process before "
      "it: %.1f MB, ratio %.2f)\n",
      (after_kb - before_kb) / 1024.0, before_kb / 1024.0,
      before_kb > 0 ? static_cast<double>(after_kb) / before_kb : 0.0);
  fflush(stdout);
  return page_first > 0 ? 0 : 1;
}

}  // namespace

int main() {
  test_support::TempFolder home;
  setenv("HOME", home.path().c_str(), 1);
  setenv("XDG_CACHE_HOME", home.Path("cache").c_str(), 1);
  setenv("XDG_DATA_HOME", home.Path("data").c_str(), 1);
  setenv("XDG_CONFIG_HOME", home.Path("config").c_str(), 1);
  std::string why;
  std::unique_ptr<test_support::Xvfb> xvfb =
      test_support::Xvfb::Start(1024, 768, &why);
  if (!xvfb) {
    fprintf(stderr, "web_page: no virtual display: %s\n", why.c_str());
    return 1;
  }
  setenv("DISPLAY", xvfb->display().c_str(), 1);
  fflush(stdout);
  pid_t child = fork();
  if (child == 0)
    _exit(Measure(home));
  int status = 0;
  waitpid(child, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : 1;
}
