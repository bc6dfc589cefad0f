// Lets a caller wait for a query it posted to the database thread. The
// caller keeps the QueryCompletion; the row reader carries its Notifier.
// The wait ends when the reader reports the end of its rows, and also when
// the reader is destroyed without reporting: its task was dropped unrun
// (posting fails once the database thread is gone) or an exception stopped
// it. So a waiting caller is never left waiting for a reader that will
// never run.

#ifndef CORE_DATABASE_QUERY_COMPLETION_H_
#define CORE_DATABASE_QUERY_COMPLETION_H_

#include <atomic>
#include <memory>

#include "base/synchronization/waitable_event.h"

class QueryCompletion : public std::enable_shared_from_this<QueryCompletion> {
 public:
  class Notifier {
   public:
    explicit Notifier(std::shared_ptr<QueryCompletion> completion);
    Notifier(const Notifier&) = delete;
    Notifier& operator=(const Notifier&) = delete;
    // Ends the wait as incomplete unless Finish ran.
    ~Notifier();

    // Ends the wait; |complete| tells whether every row was read.
    void Finish(bool complete);

   private:
    std::shared_ptr<QueryCompletion> completion_;
  };

  QueryCompletion();
  QueryCompletion(const QueryCompletion&) = delete;
  QueryCompletion& operator=(const QueryCompletion&) = delete;
  ~QueryCompletion();

  // The one notifier of this completion; the caller must not keep it.
  std::shared_ptr<Notifier> NewNotifier();

  // Blocks until the notifier finished or died. True when every row was
  // read.
  bool Wait();

 private:
  base::WaitableEvent finished_;
  std::atomic<bool> complete_;
};

#endif  // CORE_DATABASE_QUERY_COMPLETION_H_
