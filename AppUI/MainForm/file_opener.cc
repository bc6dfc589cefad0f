#include "AppUI/MainForm/file_opener.h"

#include "base/logging.h"
#include "base/threading/thread.h"
#include "common/thread_in_self.h"

namespace {

const wchar_t kWindowClass[] = L"qirvo_wnd_file_opener";
const char kThreadName[] = "FileOpenerThread";
// To the opener's window: answers wait in |answers_|.
const UINT kAnswersCame = WM_USER + 1;

}  // namespace

FileOpener::FileOpener(MakeSongs make_songs)
    : make_songs_(std::move(make_songs)) {}

FileOpener::~FileOpener() {
  // First the thread, so no answer is sent to a window on its way out.
  if (thread_)
    thread_->Stop();
  if (window_) {
    HWND window = window_;
    velk_ui::DetachNativeWindow(window);
    window_ = nullptr;
    DestroyWindow(window);
  }
}

void FileOpener::Start() {
  if (thread_)
    return;
  WNDCLASSW window_class = {};
  window_class.lpszClassName = kWindowClass;
  window_ = velk_ui::CreateNativeWindow(window_class, this,
                                        {0, 0, RECT{0, 0, 0, 0}, HWND_MESSAGE});
  thread_ = std::make_unique<base::Thread>(kThreadName);
  if (!window_ || !thread_->StartWithoutWaiting()) {
    LOG(ERROR) << "The file opener could not start";
    thread_.reset();
  }
}

void FileOpener::Open(const std::wstring& path, Reply reply) {
  Start();
  if (!thread_)
    return;
  thread_->PostTask(FROM_HERE, baseutils::NewFunctionTask([this, path, reply] {
                      MakeAndAnswer(path, reply);
                    }));
}

void FileOpener::MakeAndAnswer(const std::wstring& path, Reply reply) {
  std::vector<long> ids = make_songs_(path);
  {
    base::AutoLock hold(answers_lock_);
    answers_.emplace_back(std::move(ids), std::move(reply));
  }
  // Sent, not posted: the UI loop takes it before the paints and tasks
  // queued there. Without waiting for the UI thread to take it.
  SendNotifyMessageW(window_, kAnswersCame, 0, 0);
}

void FileOpener::GiveAnswers() {
  std::vector<Answer> answers;
  {
    base::AutoLock hold(answers_lock_);
    answers.swap(answers_);
  }
  for (Answer& answer : answers)
    answer.second(std::move(answer.first));
}

bool FileOpener::HandleNativeMessage(HWND hwnd,
                                     UINT message,
                                     WPARAM wparam,
                                     LPARAM lparam,
                                     LRESULT* result) {
  if (message != kAnswersCame)
    return false;
  GiveAnswers();
  *result = 0;
  return true;
}

void FileOpener::OnNativeWindowDestroyed(HWND hwnd) {
  if (window_ == hwnd)
    window_ = nullptr;
}
