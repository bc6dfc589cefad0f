/*
 * Passes one outcome from a row reader to a waiting caller through a flag and an event.
 */
#include "core/database/query_completion.h"

#include <utility>

QueryCompletion::Notifier::Notifier(std::shared_ptr<QueryCompletion> completion)
    : completion_(std::move(completion)) {}

QueryCompletion::Notifier::~Notifier() {
  Finish(false);
}

void QueryCompletion::Notifier::Finish(bool complete) {
  if (!completion_)
    return;
  // The flag is stored before the signal, because the woken Wait reads it. The reset then turns
  // later calls, the destructor's included, into no-ops.
  completion_->complete_.store(complete);
  completion_->finished_.Signal();
  completion_.reset();
}

QueryCompletion::QueryCompletion() : finished_(true, false), complete_(false) {}

QueryCompletion::~QueryCompletion() = default;

std::shared_ptr<QueryCompletion::Notifier> QueryCompletion::NewNotifier() {
  return std::make_shared<Notifier>(shared_from_this());
}

bool QueryCompletion::Wait() {
  finished_.Wait();
  return complete_.load();
}
