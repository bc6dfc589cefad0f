// The main thread's dispatcher: window messages between the UI loop's
// tasks are translated and dispatched; the loop never ends through it.

#ifndef APP_MAIN_THREAD_DISPATCHER_H_
#define APP_MAIN_THREAD_DISPATCHER_H_

#include "base/message_pump_dispatcher.h"

class MainForm;

class MainThreadDispatcher : public base::MessagePumpDispatcher {
 public:
  // |form| is kept for the dispatcher's users; not used here.
  explicit MainThreadDispatcher(MainForm* form) : form_(form) {}
  ~MainThreadDispatcher() override;

  bool Dispatch(const tagMSG& msg) override;
  MainForm* form() const { return form_; }

 private:
  MainForm* const form_;
};

#endif  // APP_MAIN_THREAD_DISPATCHER_H_
