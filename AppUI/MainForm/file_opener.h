// Makes songs of the files the window is asked to open, off the UI thread
// (the song center may be busy with an import, and the window must not
// wait for it), and hands each file's songs back to the UI thread ahead of
// the window messages and tasks already queued there: as a message sent
// from another thread, which the UI loop takes before any posted one. A
// file given at start is then played while the window's first paints and
// the lists' first fill still wait in the queue, instead of behind them.
//
//   FileOpener opener(make_songs);
//   opener.Open(path, [](std::vector<long> ids) { ... play ids ... });
//
// Made, used and destroyed on the UI thread.

#ifndef APPUI_MAINFORM_FILE_OPENER_H_
#define APPUI_MAINFORM_FILE_OPENER_H_

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "base/synchronization/lock.h"
#include "platform/user.h"
#include "ui_framework/core/base/native_window.h"

namespace base {
class Thread;
}

class FileOpener : public velk_ui::NativeWindowOwner {
 public:
  // On the opener's thread: the songs of |path| (none when it is no song).
  using MakeSongs = std::function<std::vector<long>(const std::wstring& path)>;
  // On the UI thread, with the songs made.
  using Reply = std::function<void(std::vector<long> ids)>;

  explicit FileOpener(MakeSongs make_songs);
  // Waits for the file being made into songs; replies not given yet are
  // dropped.
  ~FileOpener() override;
  FileOpener(const FileOpener&) = delete;
  FileOpener& operator=(const FileOpener&) = delete;

  // Starts the opener's thread ahead of a file known to come, so the file
  // does not wait for the thread's start; Open starts it otherwise.
  void Start();
  // |reply| runs once the songs are made, unless this is destroyed first.
  void Open(const std::wstring& path, Reply reply);

 private:
  using Answer = std::pair<std::vector<long>, Reply>;

  // On the opener's thread.
  void MakeAndAnswer(const std::wstring& path, Reply reply);
  // On the UI thread: every answer come so far, in order.
  void GiveAnswers();

  // velk_ui::NativeWindowOwner:
  bool HandleNativeMessage(HWND hwnd,
                           UINT message,
                           WPARAM wparam,
                           LPARAM lparam,
                           LRESULT* result) override;
  void OnNativeWindowDestroyed(HWND hwnd) override;

  const MakeSongs make_songs_;
  // Message-only; made with the thread.
  HWND window_ = nullptr;
  std::unique_ptr<base::Thread> thread_;
  base::Lock answers_lock_;
  std::vector<Answer> answers_;  // Under |answers_lock_|.
};

#endif  // APPUI_MAINFORM_FILE_OPENER_H_
