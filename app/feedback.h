// Sends the user's feedback to the web service. The outcome is not shown:
// the request's callback ignores every event.

#ifndef APP_FEEDBACK_H_
#define APP_FEEDBACK_H_

#include <memory>
#include <string>

#include "base/basictypes.h"
#include "network/http_callback.h"

// Takes every event with the base's empty handling.
class FeedbackHttpCallback : public HttpCallback {};

class Feedback {
 public:
  Feedback();
  ~Feedback();

  // Returns once the network thread has the request.
  void Send(const std::wstring& contact, const std::wstring& message);

 private:
  // The network client holds it weakly: kept here for the life of Feedback.
  std::shared_ptr<FeedbackHttpCallback> callback_;

  DISALLOW_COPY_AND_ASSIGN(Feedback);
};

#endif  // APP_FEEDBACK_H_
