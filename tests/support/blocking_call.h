// A call that blocks, made on a thread of its own so that the test can
// find it waiting and then end it. Its end is waited for with a bound: a
// call that a fault leaves blocked is ended by the test's rescue (closing
// what it waits on), so the test fails instead of hanging, also when it
// returns early and leaves the call to the destructor.
//
//   test_support::BlockingCall write([&] { return output.Write(...); },
//                                    [&] { output.Close(); });
//   ASSERT_TRUE(test_support::PollUntil([&] { return <write under way>; }));
//   output.Flush();
//   int64_t taken = -1;
//   ASSERT_TRUE(write.Await(&taken));

#ifndef TESTS_SUPPORT_BLOCKING_CALL_H_
#define TESTS_SUPPORT_BLOCKING_CALL_H_

#include <stdint.h>
#include <sys/types.h>

#include <atomic>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

namespace test_support {

class BlockingCall {
 public:
  BlockingCall(std::function<int64_t()> call, std::function<void()> rescue);
  // Awaits the call unless that was done.
  ~BlockingCall();
  BlockingCall(const BlockingCall&) = delete;
  BlockingCall& operator=(const BlockingCall&) = delete;

  // The calling thread's kernel id, once it has started (0 before).
  pid_t tid() const { return tid_.load(); }
  // Whether the thread has started and is asleep (see ThreadSleeps).
  bool Asleep() const;
  // Waits for the call to return and gives its result. After
  // test_support::kNoHangMs runs the rescue, waits for the call to end and
  // returns false. Once only.
  bool Await(int64_t* result);

 private:
  const std::function<void()> rescue_;
  std::atomic<pid_t> tid_{0};
  std::mutex mu_;
  std::condition_variable returned_;
  bool done_ = false;   // Guarded by |mu_|.
  int64_t result_ = 0;  // Guarded by |mu_|.
  std::thread thread_;
};

}  // namespace test_support

#endif  // TESTS_SUPPORT_BLOCKING_CALL_H_
