/*
 * Makes the feedback sender on first request and shares its ownership, so a caller's pointer keeps
 * it alive independently of AppMisc.
 */
#include "app/app_misc.h"

#include "app/feedback.h"

AppMisc::AppMisc() {}

AppMisc::~AppMisc() {}

std::shared_ptr<Feedback> AppMisc::GetFeedback() {
  DCHECK_CALLED_ON_VALID_THREAD(thread_checker_);
  if (!feedback_)
    feedback_ = std::make_shared<Feedback>();
  return feedback_;
}

void AppMisc::SendFeedback(const std::wstring& contact,
                           const std::wstring& message) {
  // Going through GetFeedback brings its thread check and first-use creation.
  GetFeedback()->Send(contact, message);
}
