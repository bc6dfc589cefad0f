// The process's holder of small application services; for now the feedback
// sender, made on first use. Used on the UI thread only.

#ifndef APP_APP_MISC_H_
#define APP_APP_MISC_H_

#include <memory>
#include <string>

#include "base/threading/thread_checker.h"
#include "common/singleton_adapter.h"

class Feedback;

class AppMisc : public SingletonAdapter<AppMisc> {
 public:
  std::shared_ptr<Feedback> GetFeedback();
  void SendFeedback(const std::wstring& contact, const std::wstring& message);

 private:
  friend struct DefaultSingletonTraits<AppMisc>;

  AppMisc();
  ~AppMisc() override;

  std::shared_ptr<Feedback> feedback_;
  base::ThreadChecker thread_checker_;
};

#endif  // APP_APP_MISC_H_
