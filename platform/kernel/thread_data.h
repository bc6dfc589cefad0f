// Per-thread data of the kernel area (internal): the thread's id, its thread
// object (waitable, with the exit code), the mutexes it owns (abandoned when
// it ends) and its fiber-local slots.

#ifndef PLATFORM_KERNEL_THREAD_DATA_H_
#define PLATFORM_KERNEL_THREAD_DATA_H_

#include <pthread.h>
#include <stdint.h>

#include <atomic>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/kernel/wait.h"

namespace platform {
namespace kernel {

class SyncObject;

// The object behind a thread handle. Signalled when the thread has ended; a
// thread the layer started, once it is gone (joined: its thread-local and
// thread-key destructors ran).
class ThreadObject : public WaitableObject {
 public:
  ThreadObject();
  ~ThreadObject() override;

  const std::atomic<uint32_t>* change_word() const override { return &change_; }
  bool change_word_shared() const override { return false; }
  std::atomic<uint32_t>* waiter_count() override { return &waiters_; }
  void LockState() override { lock_.lock(); }
  void UnlockState() override { lock_.unlock(); }
  bool CanAcquire(uint32_t tid) override { return ended_; }
  bool Acquire(uint32_t tid) override { return false; }

  uint32_t tid() const { return tid_.load(std::memory_order_acquire); }
  const std::atomic<uint32_t>* tid_word() const { return &tid_; }
  void set_tid(uint32_t tid) { tid_.store(tid, std::memory_order_release); }
  // The id, once the thread has started and reported it: CreateThread
  // returns before then unless its caller asked for the id.
  uint32_t WaitForTid() const;
  bool ended();
  DWORD exit_code();
  // Marks the thread ended with the code and wakes its waiters.
  void MarkEnded(DWORD code);

  // Suspension (CREATE_SUSPENDED and SuspendThread/ResumeThread).
  std::atomic<uint32_t> suspend_count{0};
  std::atomic<uint32_t> suspend_word{
      0};  // bumped on each change of suspend_count
  std::atomic<uint32_t> parked{
      0};  // 1 while parked in the suspend signal handler

  pthread_t pthread{};
  std::atomic<bool> pthread_known{false};
  // Set before the thread starts: the thread is joinable and the reaper
  // joins it and marks it ended (threads.cc), instead of the thread marking
  // itself ended before its thread-key destructors run.
  bool joined_by_reaper = false;
  int priority = 0;  // THREAD_PRIORITY_*
  int64_t creation_time_100ns = 0;
  int64_t exit_time_100ns = 0;
  int64_t final_kernel_100ns = 0;
  int64_t final_user_100ns = 0;

 private:
  std::mutex lock_;
  std::atomic<uint32_t> change_{0};
  std::atomic<uint32_t> waiters_{0};
  std::atomic<uint32_t> tid_{0};
  bool ended_ = false;
  DWORD exit_code_ = STILL_ACTIVE;
};

struct ThreadData {
  uint32_t tid = 0;
  std::shared_ptr<ThreadObject> thread;
  // One entry per mutex currently owned (not per recursion level).
  std::vector<std::shared_ptr<SyncObject>> owned_mutexes;
  std::vector<void*> fls_values;
  DWORD pending_exit_code = 0;
  bool finished = false;
};

// The calling thread's data, created on first use; null once the thread has
// finished (its clean-up ran).
ThreadData* CurrentThreadData();

// The calling thread's kernel id (cached).
uint32_t CurrentTid();

// Runs the end-of-thread work once: fiber-local callbacks, abandoning owned
// mutexes, marking the thread object ended with the code.
void FinishCurrentThread(DWORD exit_code);

// The thread object of the calling thread (created for threads the layer did
// not start, too).
std::shared_ptr<ThreadObject> CurrentThreadObject();

// Registry of live thread objects by id (GetThreadId, DuplicateHandle).
std::shared_ptr<ThreadObject> FindThreadObject(uint32_t tid);

// Fiber-local storage hooks (tls.cc): run callbacks for the values of the
// calling thread.
void RunFlsCallbacks(ThreadData* data);

// Current time as FILETIME ticks (100 ns since 1601), for thread times.
int64_t NowFileTime100ns();

}  // namespace kernel
}  // namespace platform

#endif  // PLATFORM_KERNEL_THREAD_DATA_H_
