// The kernel area's one wait scheme (internal; platform/DESIGN.md).
//
// Every waitable object has a 32-bit "change word" that is bumped (and woken)
// whenever its state changes in a way that may satisfy a waiter. A waiter
// reads the change words, tests the objects under their locks, and when
// nothing is ready sleeps on all the words at once (futex_waitv) until one
// changes or the deadline passes, then tests again. Objects in shared memory
// (named ones) have their words there, so a SetEvent in another process
// wakes waiters here the same way.
//
// The message queues of platform/user/ join a wait through WaitSource: a
// queue exposes its own change word and a Ready() test, and
// MsgWaitForMultipleObjectsEx (and the cross-thread SendMessageW, which
// waits for its reply while serving messages sent to its own thread) call
// WaitForObjects with the queue as the source. WaitForSingleObject and
// WaitForMultipleObjects are WaitForObjects without a source.

#ifndef PLATFORM_KERNEL_WAIT_H_
#define PLATFORM_KERNEL_WAIT_H_

#include <stddef.h>
#include <stdint.h>

#include <atomic>
#include <memory>
#include <string>
#include <vector>

#include "platform/kernel.h"
#include "platform/kernel/futex.h"
#include "platform/kernel/handle_table.h"
#include "platform/types.h"

namespace platform {
namespace kernel {

class PLATFORM_EXPORT_FOR_TESTING WaitableObject : public Object {
 public:
  explicit WaitableObject(ObjectType type) : Object(type) {}
  bool IsWaitable() const override { return true; }

  // The change word and whether it is shared with other processes.
  virtual const std::atomic<uint32_t>* change_word() const = 0;
  virtual bool change_word_shared() const = 0;
  // Waiters currently sleeping on the object: the word is woken only when
  // there are some.
  virtual std::atomic<uint32_t>* waiter_count() = 0;

  // Guards the object's state; wait-all locks several objects in the order of
  // OrderKey(), which is the same in every process for named objects.
  virtual void LockState() = 0;
  virtual void UnlockState() = 0;
  // Named objects sort first by name; others by address.
  virtual bool named() const { return false; }
  virtual const std::string& order_name() const;

  // With the state locked: whether a wait by thread `tid` would be satisfied
  // now, and taking it (returns true when the acquisition reports the object
  // abandoned).
  virtual bool CanAcquire(uint32_t tid) = 0;
  virtual bool Acquire(uint32_t tid) = 0;

  // Called without the lock before each test round: lets an object notice
  // something that happened behind its back (a named mutex whose owning
  // process died) and wake its waiters.
  virtual void Refresh() {}
  // An additional word to sleep on while waiting for this object (a named
  // mutex's owner-death word); false when there is none. The expected value
  // it gives may differ from the word's value on purpose (the wait then
  // returns at once and the caller tests again).
  virtual bool ExtraWaitWord(uint32_t tid, FutexWaitEntry* entry) {
    return false;
  }

  // Bumps the change word and wakes the waiters (call after a state change,
  // with or without the state lock).
  void NotifyChanged();
};

// Orders objects for wait-all locking.
bool WaitOrderLess(const WaitableObject* a, const WaitableObject* b);

// Something besides handles that a wait watches: a thread's message queue, a
// reply slot.
class WaitSource {
 public:
  virtual ~WaitSource() = default;
  // A process-private word bumped (and woken with FutexWake(word, false))
  // whenever Ready() may have turned true.
  virtual const std::atomic<uint32_t>* change_word() const = 0;
  // Called without locks of the wait engine held; may do work (a queue may
  // dispatch messages sent to its thread here and answer false).
  virtual bool Ready() = 0;
  // When Ready() may turn true without the word changing (a timer falls
  // due): an absolute MonotonicNowNs deadline at which the wait tests again,
  // or -1.
  virtual int64_t NextDeadline() { return -1; }
  // Optional: a count the wait raises while it may sleep on the word (as for
  // objects), so that the source's notifier can skip the wake when it is 0.
  // The notifier must bump the word before reading the count (seq_cst).
  virtual std::atomic<uint32_t>* waiter_count() { return nullptr; }
};

// Waits until one object (wait_all false) or all objects at once (wait_all
// true) can be acquired, or the source is ready, or the deadline (absolute
// MonotonicNowNs; -1 for none) passes. With wait_all and a source, both all
// objects and the source must be ready. Returns WAIT_OBJECT_0 + i,
// WAIT_ABANDONED_0 + i, WAIT_OBJECT_0 + count for the source, or
// WAIT_TIMEOUT. The objects must be distinct for wait_all (the caller
// checks). count <= MAXIMUM_WAIT_OBJECTS.
DWORD WaitForObjects(WaitableObject* const* objects,
                     size_t count,
                     bool wait_all,
                     WaitSource* source,
                     int64_t deadline_ns);

// Resolves handles to waitable objects (pseudo handles included: the current
// thread's handle is never signalled while it waits). On failure sets the last
// error (ERROR_INVALID_HANDLE, ERROR_INVALID_PARAMETER for duplicates in a
// wait-all) and returns false.
// The waitable behind GetCurrentProcess() (never signalled).
std::shared_ptr<WaitableObject> CurrentProcessWaitable();

bool ResolveWaitHandles(const HANDLE* handles,
                        DWORD count,
                        bool wait_all,
                        std::vector<std::shared_ptr<WaitableObject>>* out);

}  // namespace kernel
}  // namespace platform

#endif  // PLATFORM_KERNEL_WAIT_H_
