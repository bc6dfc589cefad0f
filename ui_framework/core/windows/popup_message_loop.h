// The message loop of a pop-up (a drop-down, the playing list over the play
// bar): it dispatches the thread's messages until its owner's rule ends it.
//
// The UI pump's wake-up message, dispatched by this loop, takes the next
// message out of the queue and handles it itself, out of the loop's sight.
// While that message is dispatched the loop hooks the message filter the
// pump calls for the taken message, so the rule decides on it too: the
// Escape, the click elsewhere or the close that arrived right behind the
// wake-up still ends the pop-up. UI thread only.

#ifndef UI_FRAMEWORK_CORE_WINDOWS_POPUP_MESSAGE_LOOP_H_
#define UI_FRAMEWORK_CORE_WINDOWS_POPUP_MESSAGE_LOOP_H_

#include <functional>

#include "platform/platform.h"

namespace velk_ui {

class PopupMessageLoop {
 public:
  // What the loop does with one message.
  enum class Step {
    kDispatch,          // dispatch it and go on
    kEndAfterDispatch,  // dispatch it, then end
    kEndDropped,        // end; the message is lost
    kEndReposted,       // end; the message is posted again afterwards
  };
  using Rule = std::function<Step(const MSG&)>;

  // |translate_ending|: whether a message that ends the loop is translated
  // before it is dispatched (every other message is).
  PopupMessageLoop(Rule rule, bool translate_ending);
  ~PopupMessageLoop();
  PopupMessageLoop(const PopupMessageLoop&) = delete;
  PopupMessageLoop& operator=(const PopupMessageLoop&) = delete;

  // Runs until the rule, a WM_QUIT or a failing GetMessageW ends it.
  void Run();

  bool quit() const { return quit_; }
  int quit_code() const { return quit_code_; }
  // The message to post again after the pop-up closed, when the loop ended
  // on one.
  bool repost() const { return repost_; }
  const MSG& reposted() const { return reposted_; }

 private:
  static LRESULT CALLBACK FilterProc(int code, WPARAM wparam, LPARAM lparam);
  // Whether |message| is the UI pump's wake-up, followed by another message
  // the pump will take in its place.
  static bool IsWakeUpWithMessageBehind(const MSG& message);
  // Applies the rule to a message the pump took; true when the pump must not
  // dispatch it.
  bool TakeFromPump(const MSG& message);
  void Dispatch(MSG* message, bool ending);

  // The loop whose wake-up is being dispatched, until the pump's first
  // filter call: later calls belong to loops that the taken message or a
  // task runs.
  static PopupMessageLoop* armed_;

  Rule rule_;
  const bool translate_ending_;
  HHOOK hook_ = nullptr;
  bool ended_ = false;
  bool quit_ = false;
  int quit_code_ = 0;
  bool repost_ = false;
  MSG reposted_ = {};
};

}  // namespace velk_ui

#endif  // UI_FRAMEWORK_CORE_WINDOWS_POPUP_MESSAGE_LOOP_H_
