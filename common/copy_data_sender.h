// Sends WM_COPYDATA to one window, usually of another program, that may be
// slow or hung: a send waits at most the time-out. A send that timed out may
// still be delivered later with the address of its bytes (a window of this
// process reads them in place), so those bytes are kept while the sender
// lives; a window that leaves kMaxUnanswered sends unanswered is given up,
// as is one that has gone, and nothing more is sent to it. One that is only
// slow now and then (a busy machine) keeps getting them.
//
// Threads: one at a time; Send blocks its caller for up to the time-out,
// until the window's thread answers.

#ifndef COMMON_COPY_DATA_SENDER_H_
#define COMMON_COPY_DATA_SENDER_H_

#include <stddef.h>

#include <memory>
#include <vector>

#include "base/basictypes.h"
#include "platform/types.h"

class CopyDataSender {
 public:
  static constexpr size_t kMaxUnanswered = 4;

  CopyDataSender(HWND window, unsigned timeout_ms);
  ~CopyDataSender();

  // Sends |size| bytes as a WM_COPYDATA of kind |kind| (wParam 0). False
  // when the window is given up, by this send or before; a send that timed
  // out without giving the window up counts as sent.
  bool Send(ULONG_PTR kind, const void* bytes, size_t size);

  bool given_up() const { return given_up_; }
  void set_timeout_ms(unsigned ms) { timeout_ms_ = ms; }

 private:
  struct Message;

  const HWND window_;
  unsigned timeout_ms_;
  bool given_up_;
  // Reused while the window answers.
  std::unique_ptr<Message> spare_;
  std::vector<std::unique_ptr<Message>> unanswered_;

  DISALLOW_COPY_AND_ASSIGN(CopyDataSender);
};

#endif  // COMMON_COPY_DATA_SENDER_H_
