// Going back in the music library's pages puts its bar (tabs or a search
// heading) back into the state of the page now shown. Every navigation a
// bar starts pushes a restore command; each command counts the pages the
// browser completed while it was the top. Going back counts the top
// command down; once its pages are used up it is dropped and the command
// below it restores the bar. GoBackPageTracker does the counting for a
// panel; GoBackHelper is the stack the panels share. UI thread only.
//
//   helper->Push(NewGoBackCommand(tabs, &TabBar::RestoreTab, index));
//   tracker.OnNavigate();  // Then the browser navigates.

#ifndef APPUI_CONTENTPANEL_GO_BACK_HELPER_H_
#define APPUI_CONTENTPANEL_GO_BACK_HELPER_H_

#include <stddef.h>

#include <memory>
#include <string>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

#include "base/threading/thread_checker.h"
#include "common/singleton_adapter.h"

class GoBackCommand {
 public:
  virtual ~GoBackCommand() {}
  // Restores the state the command stands for.
  virtual void Execute() = 0;

  // The pages completed in the browser while the command was the top.
  int page_count = 0;
};

// Calls |method| of |target| (not owned; it outlives the command) with
// copies of the arguments.
template <class T, class Method, class... Args>
class CommandMethod : public GoBackCommand {
 public:
  CommandMethod(T* target, Method method, Args... args)
      : target_(target), method_(method), params_(std::move(args)...) {}

  void Execute() override {
    if (!target_)
      return;
    std::apply([this](auto&... args) { (target_->*method_)(args...); },
               params_);
  }

 private:
  T* target_;
  Method method_;
  std::tuple<Args...> params_;
};

template <class T, class Method, class... Args>
std::unique_ptr<GoBackCommand> NewGoBackCommand(T* target,
                                                Method method,
                                                Args&&... args) {
  return std::make_unique<CommandMethod<T, Method, std::decay_t<Args>...>>(
      target, method, std::forward<Args>(args)...);
}

class GoBackHelper : public SingletonAdapter<GoBackHelper> {
 public:
  // The program's stack is GetInstance's; tests make their own.
  GoBackHelper();
  ~GoBackHelper() override;

  // The command becomes the top with no pages yet.
  void Push(std::unique_ptr<GoBackCommand> command);
  // Null when the stack is empty.
  GoBackCommand* Top();
  size_t Size() const;
  // Drops the top without executing anything.
  void DropTop();
  // Drops the top, then executes the command below it (which stays).
  void PopAndRestore();

 private:
  // The last element is the top.
  std::vector<std::unique_ptr<GoBackCommand>> stack_;
  base::ThreadChecker thread_checker_;
};

// One panel's view of the browser's history against the stack.
class GoBackPageTracker {
 public:
  explicit GoBackPageTracker(GoBackHelper* helper) : helper_(helper) {}

  // The panel starts a navigation of its own.
  void OnNavigate() { going_back_ = false; }
  // The browser completed a page (of any frame); |address| may be empty.
  void OnNavigateComplete(const std::wstring& address);
  // The panel's back button, after the browser was asked to go back.
  void OnGoBack();
  // The same in two halves, for a browser that may complete the page
  // before answering: the first before asking it, the second after.
  void OnGoingBack() { going_back_ = true; }
  void CountBack();
  // The panel reloads its page: the history does not move.
  void OnRefresh() { going_back_ = true; }

 private:
  GoBackHelper* const helper_;
  std::wstring last_address_;
  // The next completed page is one the history had: not counted.
  bool going_back_ = false;
};

#endif  // APPUI_CONTENTPANEL_GO_BACK_HELPER_H_
