/*
 * Runs a window on its own thread and stores a copy of what WM_COPYDATA messages bring it. The
 * constructor blocks until Run has published the window handle. From then on Proc hands messages
 * to Read, which appends a record under the mutex and wakes AwaitRecords. One condition variable
 * serves the waits for the handle, the release and the records.
 */
#include "support/copy_data_window.h"

namespace test_support {

CopyDataWindow::CopyDataWindow(const wchar_t* class_name, Reading reading)
    : released_(reading == Reading::kAtOnce) {
  thread_ = std::thread(&CopyDataWindow::Run, this, class_name);
  std::unique_lock<std::mutex> hold(mu_);
  changed_.wait(hold, [this] { return window_ != nullptr; });
}

CopyDataWindow::~CopyDataWindow() {
  // Release comes first: a Read still waiting for it would never return to the message loop, and
  // the join would not end.
  Release();
  PostMessageW(window_, WM_CLOSE, 0, 0);
  thread_.join();
}

void CopyDataWindow::AnswerLate(size_t nth, std::chrono::milliseconds delay) {
  late_at_ = nth;
  late_by_ = delay;
}

void CopyDataWindow::Release() {
  std::lock_guard<std::mutex> hold(mu_);
  released_ = true;
  changed_.notify_all();
}

std::vector<CopyDataWindow::Record> CopyDataWindow::AwaitRecords(size_t count) {
  std::unique_lock<std::mutex> hold(mu_);
  changed_.wait(hold, [&] { return records_.size() >= count; });
  return records_;
}

LRESULT CALLBACK CopyDataWindow::Proc(HWND hwnd,
                                      UINT msg,
                                      WPARAM wp,
                                      LPARAM lp) {
  auto* self =
      reinterpret_cast<CopyDataWindow*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
  if (msg == WM_COPYDATA && self) {
    self->Read(wp, *reinterpret_cast<const COPYDATASTRUCT*>(lp));
    return 1;
  }
  if (msg == WM_DESTROY)
    PostQuitMessage(0);
  return DefWindowProcW(hwnd, msg, wp, lp);
}

void CopyDataWindow::Read(WPARAM wp, const COPYDATASTRUCT& copy) {
  // The count starts at 1, so the default late_at_ of 0 delays nothing. The sleep comes before the
  // lock, leaving AwaitRecords and Release free to run meanwhile.
  if (++received_ == late_at_)
    std::this_thread::sleep_for(late_by_);
  std::unique_lock<std::mutex> hold(mu_);
  changed_.wait(hold, [this] { return released_; });
  const auto* bytes = static_cast<const uint8_t*>(copy.lpData);
  // The sender's buffer is valid just while the message is handled, so the bytes are copied. A
  // null lpData gives an empty vector.
  records_.push_back(
      Record{copy.dwData, wp,
             std::vector<uint8_t>(bytes, bytes ? bytes + copy.cbData : bytes)});
  changed_.notify_all();
}

void CopyDataWindow::Run(const wchar_t* class_name) {
  WNDCLASSEXW wc = {};
  wc.cbSize = sizeof(wc);
  wc.lpfnWndProc = &Proc;
  wc.lpszClassName = class_name;
  RegisterClassExW(&wc);  // Already there after the first window.
  HWND window = CreateWindowExW(0, class_name, L"", WS_OVERLAPPED, 0, 0, 10, 10,
                                nullptr, nullptr, nullptr, nullptr);
  // Set before the handle is published, so a message sent through window() finds its object.
  // Messages during creation see null and get default handling.
  SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
  {
    std::lock_guard<std::mutex> hold(mu_);
    window_ = window;
    changed_.notify_all();
  }
  MSG msg;
  while (GetMessageW(&msg, nullptr, 0, 0) > 0)
    DispatchMessageW(&msg);
}

}  // namespace test_support
