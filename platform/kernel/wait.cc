// The wait engine and the wait calls (see wait.h).

#include "platform/kernel/wait.h"

#include <algorithm>

#include "platform/kernel/thread_data.h"

namespace platform {
namespace kernel {

namespace {

// The object behind GetCurrentProcess() in a wait: never signalled while the
// process runs.
class CurrentProcessObject : public WaitableObject {
 public:
  CurrentProcessObject() : WaitableObject(ObjectType::kProcess) {}
  const std::atomic<uint32_t>* change_word() const override { return &change_; }
  bool change_word_shared() const override { return false; }
  std::atomic<uint32_t>* waiter_count() override { return &waiters_; }
  // Nothing here ever changes, so there is no state to guard.
  void LockState() override {}
  void UnlockState() override {}
  // A wait-any passes over this object in each round, and a wait-all that contains it can end only
  // by its deadline. WaitForObjects calls Acquire only after a true answer here.
  bool CanAcquire(uint32_t) override { return false; }
  bool Acquire(uint32_t) override { return false; }

 private:
  std::atomic<uint32_t> change_{0};
  std::atomic<uint32_t> waiters_{0};
};

const std::string& EmptyName() {
  // Allocated once and never freed, so the reference stays valid for threads still running during
  // static destruction.
  static const std::string* empty = new std::string();
  return *empty;
}

}  // namespace

std::shared_ptr<WaitableObject> CurrentProcessWaitable() {
  static std::shared_ptr<WaitableObject>* object =
      new std::shared_ptr<WaitableObject>(
          std::make_shared<CurrentProcessObject>());
  return *object;
}

const std::string& WaitableObject::order_name() const {
  return EmptyName();
}

void WaitableObject::NotifyChanged() {
  std::atomic<uint32_t>* word =
      const_cast<std::atomic<uint32_t>*>(change_word());
  // The bump must come before the read of the count. A waiter does the reverse, raising the count
  // and then reading the word, so with seq_cst at least one side sees the other: this call wakes
  // the waiter, or the waiter's snapshot already has the new value.
  word->fetch_add(1, std::memory_order_seq_cst);
  if (waiter_count()->load(std::memory_order_seq_cst) != 0)
    FutexWake(word, change_word_shared());
}

// Named objects go before unnamed ones, names compare as strings, and the address settles the
// rest. Objects named "a" and "b" and an unnamed one are locked in that order, however the caller
// listed them.
bool WaitOrderLess(const WaitableObject* a, const WaitableObject* b) {
  if (a->named() != b->named())
    return a->named();
  if (a->named()) {
    int c = a->order_name().compare(b->order_name());
    if (c != 0)
      return c < 0;
  }
  return a < b;
}

DWORD WaitForObjects(WaitableObject* const* objects,
                     size_t count,
                     bool wait_all,
                     WaitSource* source,
                     int64_t deadline_ns) {
  const uint32_t tid = CurrentTid();
  std::vector<WaitableObject*> order;
  if (wait_all && count > 1) {
    order.assign(objects, objects + count);
    std::sort(order.begin(), order.end(), WaitOrderLess);
  }
  bool registered = false;
  uint32_t snap[MAXIMUM_WAIT_OBJECTS];
  FutexWaitEntry entries[FUTEX_WAIT_MAX_ENTRIES];
  DWORD result = WAIT_TIMEOUT;

  for (;;) {
    for (size_t i = 0; i < count; ++i)
      objects[i]->Refresh();
    // The snapshot comes before the tests, so a change made after it leaves the word different
    // from snap and FutexWaitAny returns at once. Read after the tests, the words would hide such
    // a change and the wait could sleep through it.
    for (size_t i = 0; i < count; ++i)
      snap[i] = objects[i]->change_word()->load(std::memory_order_seq_cst);
    uint32_t source_snap =
        source ? source->change_word()->load(std::memory_order_seq_cst) : 0;

    bool done = false;
    if (!wait_all) {
      // The lowest ready index wins. Test and Acquire share one hold of the lock, so no other
      // waiter takes the object in between.
      for (size_t i = 0; i < count && !done; ++i) {
        WaitableObject* object = objects[i];
        object->LockState();
        if (object->CanAcquire(tid)) {
          bool abandoned = object->Acquire(tid);
          result = (abandoned ? WAIT_ABANDONED_0 : WAIT_OBJECT_0) +
                   static_cast<DWORD>(i);
          done = true;
        }
        object->UnlockState();
      }
      // Asked only when no object was acquired, and with no lock held because Ready() may dispatch
      // messages. With three objects a ready source gives WAIT_OBJECT_0 + 3.
      if (!done && source && source->Ready()) {
        result = WAIT_OBJECT_0 + static_cast<DWORD>(count);
        done = true;
      }
    } else if (!source || source->Ready()) {
      WaitableObject* const* locked = count > 1 ? order.data() : objects;
      // All locks are held from the first test to the last Acquire, so the set is taken whole or
      // not at all. The sorted order keeps two overlapping wait-alls from deadlocking.
      for (size_t i = 0; i < count; ++i)
        locked[i]->LockState();
      bool all = true;
      for (size_t i = 0; i < count && all; ++i)
        all = objects[i]->CanAcquire(tid);
      if (all) {
        // Acquiring goes on after an abandoned object is found. The result names the first one in
        // the caller's order: abandoned objects at 1 and 2 give WAIT_ABANDONED_0 + 1.
        int abandoned_index = -1;
        for (size_t i = 0; i < count; ++i) {
          if (objects[i]->Acquire(tid) && abandoned_index < 0)
            abandoned_index = static_cast<int>(i);
        }
        result = abandoned_index >= 0
                     ? WAIT_ABANDONED_0 + static_cast<DWORD>(abandoned_index)
                     : WAIT_OBJECT_0;
        done = true;
      }
      for (size_t i = count; i-- > 0;)
        locked[i]->UnlockState();
      if (count == 0 && !done) {
        result = WAIT_OBJECT_0;  // only the source, and it is ready
        done = true;
      }
    }
    if (done)
      break;
    // Checked after the tests, so a deadline already past still gets one try, and such a poll
    // leaves the waiter counts alone.
    if (deadline_ns >= 0 && MonotonicNowNs() >= deadline_ns) {
      result = WAIT_TIMEOUT;
      break;
    }
    if (!registered) {
      // Register, then test again: a change after the registration wakes us.
      for (size_t i = 0; i < count; ++i)
        objects[i]->waiter_count()->fetch_add(1, std::memory_order_seq_cst);
      if (source && source->waiter_count())
        source->waiter_count()->fetch_add(1, std::memory_order_seq_cst);
      registered = true;
      continue;
    }

    size_t n = 0;
    for (size_t i = 0; i < count; ++i)
      entries[n++] = {objects[i]->change_word(), snap[i],
                      objects[i]->change_word_shared()};
    if (source)
      entries[n++] = {source->change_word(), source_snap, false};
    for (size_t i = 0; i < count && n < FUTEX_WAIT_MAX_ENTRIES; ++i) {
      if (objects[i]->ExtraWaitWord(tid, &entries[n]))
        ++n;
    }
    // The earlier deadline bounds the sleep, and a negative one means none. With deadline_ns -1
    // and a source deadline of 500 the sleep ends at 500 and the tests run again; only deadline_ns
    // makes the wait time out.
    int64_t sleep_until = deadline_ns;
    if (source) {
      int64_t source_deadline = source->NextDeadline();
      if (source_deadline >= 0 &&
          (sleep_until < 0 || source_deadline < sleep_until))
        sleep_until = source_deadline;
    }
    FutexWaitAny(entries, n, sleep_until);
  }

  if (registered) {
    for (size_t i = 0; i < count; ++i)
      objects[i]->waiter_count()->fetch_sub(1, std::memory_order_seq_cst);
    if (source && source->waiter_count())
      source->waiter_count()->fetch_sub(1, std::memory_order_seq_cst);
  }
  return result;
}

// The first bad handle stops the loop, and out then still holds the objects resolved before it.
bool ResolveWaitHandles(const HANDLE* handles,
                        DWORD count,
                        bool wait_all,
                        std::vector<std::shared_ptr<WaitableObject>>* out) {
  out->clear();
  out->reserve(count);
  for (DWORD i = 0; i < count; ++i) {
    HANDLE h = handles[i];
    std::shared_ptr<WaitableObject> object;
    if (h == PLATFORM_CURRENT_THREAD_PSEUDO_HANDLE) {
      object = CurrentThreadObject();
    } else if (h == PLATFORM_CURRENT_PROCESS_PSEUDO_HANDLE) {
      object = CurrentProcessWaitable();
    } else {
      std::shared_ptr<Object> found = HandleTable::Get().Lookup(h);
      if (found && found->IsWaitable())
        object = std::static_pointer_cast<WaitableObject>(found);
    }
    if (!object) {
      SetLastError(ERROR_INVALID_HANDLE);
      return false;
    }
    if (wait_all) {
      // Compares objects, not handle values, so two different handles to one object are caught as
      // well. WaitForObjects would lock that object twice. A wait-any accepts duplicates.
      for (const auto& earlier : *out) {
        if (earlier == object) {
          SetLastError(ERROR_INVALID_PARAMETER);
          return false;
        }
      }
    }
    out->push_back(std::move(object));
  }
  return true;
}

}  // namespace kernel
}  // namespace platform

using platform::kernel::DeadlineFromTimeout;
using platform::kernel::ResolveWaitHandles;
using platform::kernel::WaitableObject;

extern "C" {

DWORD WINAPI WaitForMultipleObjectsEx(DWORD nCount,
                                      const HANDLE* lpHandles,
                                      BOOL bWaitAll,
                                      DWORD dwMilliseconds,
                                      BOOL bAlertable) {
  if (nCount == 0 || nCount > MAXIMUM_WAIT_OBJECTS || !lpHandles) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return WAIT_FAILED;
  }
  // Made absolute once, so wakes and repeated tests do not stretch the timeout.
  int64_t deadline = DeadlineFromTimeout(dwMilliseconds);
  std::vector<std::shared_ptr<WaitableObject>> objects;
  if (!ResolveWaitHandles(lpHandles, nCount, bWaitAll != FALSE, &objects))
    return WAIT_FAILED;
  // Borrowed pointers: the references in objects keep the waitables alive until WaitForObjects
  // returns, even if a handle is closed meanwhile.
  WaitableObject* raw[MAXIMUM_WAIT_OBJECTS];
  for (DWORD i = 0; i < nCount; ++i)
    raw[i] = objects[i].get();
  return platform::kernel::WaitForObjects(raw, nCount, bWaitAll != FALSE,
                                          nullptr, deadline);
}

DWORD WINAPI WaitForMultipleObjects(DWORD nCount,
                                    const HANDLE* lpHandles,
                                    BOOL bWaitAll,
                                    DWORD dwMilliseconds) {
  return WaitForMultipleObjectsEx(nCount, lpHandles, bWaitAll, dwMilliseconds,
                                  FALSE);
}

DWORD WINAPI WaitForSingleObjectEx(HANDLE hHandle,
                                   DWORD dwMilliseconds,
                                   BOOL bAlertable) {
  return WaitForMultipleObjectsEx(1, &hHandle, FALSE, dwMilliseconds,
                                  bAlertable);
}

DWORD WINAPI WaitForSingleObject(HANDLE hHandle, DWORD dwMilliseconds) {
  return WaitForMultipleObjectsEx(1, &hHandle, FALSE, dwMilliseconds, FALSE);
}

}  // extern "C"
