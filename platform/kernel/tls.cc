// Thread-local storage (pthread keys) and fiber-local storage with
// end-of-thread callbacks (our own slots, run by the thread's end work).

#include <pthread.h>

#include <mutex>
#include <set>
#include <vector>

#include "platform/kernel/thread_data.h"

namespace platform {
namespace kernel {

namespace {

// Provides two kinds of per-thread storage behind index numbers. The Tls calls pass straight
// through to pthread keys, the key itself being the index. The Fls calls share a process-wide slot
// table, while the values sit in each thread's fls_values; storing one also registers the thread,
// so that FlsFree can find it. RunFlsCallbacks empties a thread's values and unregisters it. One
// mutex guards the table, the thread set and the values, and callbacks run with it released
// because they may call back into these functions.
constexpr DWORD kMaxFlsSlots = 4096;

// Freed entries stay in the table with in_use false, which keeps the other indexes stable. A slot
// in use may have a null callback.
struct FlsSlot {
  bool in_use = false;
  PFLS_CALLBACK_FUNCTION callback = nullptr;
};

std::mutex& FlsLock() {
  // Allocated once and never deleted, like the two containers below, so threads that end during
  // process exit can still use it.
  static std::mutex* lock = new std::mutex();
  return *lock;
}
std::vector<FlsSlot>& FlsSlots() {
  static auto* slots = new std::vector<FlsSlot>();
  return *slots;
}
// Threads with fiber-local values, for FlsFree.
std::set<ThreadData*>& FlsThreads() {
  static auto* threads = new std::set<ThreadData*>();
  return *threads;
}

}  // namespace

// Must be called without FlsLock held, since the mutex is not recursive and is taken here.
void RunFlsCallbacks(ThreadData* data) {
  // Callbacks may set values again; a few rounds, as pthread keys do.
  for (int round = 0; round < 4; ++round) {
    bool any = false;
    // The bound is tested under the lock on each pass, because a callback may lengthen the vector.
    for (size_t i = 0;; ++i) {
      void* value = nullptr;
      PFLS_CALLBACK_FUNCTION callback = nullptr;
      {
        std::lock_guard<std::mutex> hold(FlsLock());
        if (i >= data->fls_values.size())
          break;
        value = data->fls_values[i];
        // Cleared before the callback runs, so neither a later round nor FlsFree hands out the
        // same value twice.
        data->fls_values[i] = nullptr;
        if (value && i < FlsSlots().size() && FlsSlots()[i].in_use)
          callback = FlsSlots()[i].callback;
      }
      if (value && callback) {
        callback(value);
        any = true;
      }
    }
    // Stops at the first round that called nothing. A callback that stores a new value each time
    // runs for four rounds, and the last value gets no call.
    if (!any)
      break;
  }
  std::lock_guard<std::mutex> hold(FlsLock());
  // After this FlsFree no longer reaches this thread's data through the set.
  FlsThreads().erase(data);
}

}  // namespace kernel
}  // namespace platform

using platform::kernel::CurrentThreadData;
using platform::kernel::FlsLock;
using platform::kernel::FlsSlots;
using platform::kernel::FlsThreads;
using platform::kernel::ThreadData;

extern "C" {

DWORD WINAPI TlsAlloc(void) {
  pthread_key_t key;
  // No destructor is given, so values left at thread end get no cleanup call.
  if (pthread_key_create(&key, nullptr) != 0) {
    SetLastError(ERROR_NO_MORE_ITEMS);
    return TLS_OUT_OF_INDEXES;
  }
  return static_cast<DWORD>(key);
}

BOOL WINAPI TlsFree(DWORD dwTlsIndex) {
  if (dwTlsIndex == TLS_OUT_OF_INDEXES ||
      pthread_key_delete(static_cast<pthread_key_t>(dwTlsIndex)) != 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  return TRUE;
}

LPVOID WINAPI TlsGetValue(DWORD dwTlsIndex) {
  if (dwTlsIndex >= PTHREAD_KEYS_MAX) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  // Null is also a legitimate stored value; the cleared error tells it apart from a failure.
  SetLastError(ERROR_SUCCESS);
  return pthread_getspecific(static_cast<pthread_key_t>(dwTlsIndex));
}

BOOL WINAPI TlsSetValue(DWORD dwTlsIndex, LPVOID lpTlsValue) {
  if (dwTlsIndex >= PTHREAD_KEYS_MAX ||
      pthread_setspecific(static_cast<pthread_key_t>(dwTlsIndex), lpTlsValue) !=
          0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  return TRUE;
}

DWORD WINAPI FlsAlloc(PFLS_CALLBACK_FUNCTION lpCallback) {
  std::lock_guard<std::mutex> hold(FlsLock());
  auto& slots = FlsSlots();
  // Reuses the lowest free index first: with 0 to 2 taken and 1 freed, the next call returns 1.
  // The limit matters only when no entry is free.
  for (size_t i = 0; i < slots.size(); ++i) {
    if (!slots[i].in_use) {
      slots[i].in_use = true;
      slots[i].callback = lpCallback;
      return static_cast<DWORD>(i);
    }
  }
  if (slots.size() >= platform::kernel::kMaxFlsSlots) {
    SetLastError(ERROR_NO_MORE_ITEMS);
    return FLS_OUT_OF_INDEXES;
  }
  slots.push_back({true, lpCallback});
  return static_cast<DWORD>(slots.size() - 1);
}

BOOL WINAPI FlsFree(DWORD dwFlsIndex) {
  PFLS_CALLBACK_FUNCTION callback;
  // Values are gathered under the lock and handed to the callback after it is released.
  std::vector<void*> values;
  {
    std::lock_guard<std::mutex> hold(FlsLock());
    auto& slots = FlsSlots();
    if (dwFlsIndex >= slots.size() || !slots[dwFlsIndex].in_use) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return FALSE;
    }
    callback = slots[dwFlsIndex].callback;
    slots[dwFlsIndex].in_use = false;
    slots[dwFlsIndex].callback = nullptr;
    // The platform calls the callback for every thread's value.
    for (ThreadData* data : FlsThreads()) {
      if (dwFlsIndex < data->fls_values.size() &&
          data->fls_values[dwFlsIndex]) {
        values.push_back(data->fls_values[dwFlsIndex]);
        // Without this, the next owner of the same index would read the old owner's value.
        data->fls_values[dwFlsIndex] = nullptr;
      }
    }
  }
  if (callback) {
    // Runs on the thread that called FlsFree, not on the threads that stored the values.
    for (void* value : values)
      callback(value);
  }
  return TRUE;
}

PVOID WINAPI FlsGetValue(DWORD dwFlsIndex) {
  ThreadData* data = CurrentThreadData();
  std::lock_guard<std::mutex> hold(FlsLock());
  if (dwFlsIndex >= FlsSlots().size() || !FlsSlots()[dwFlsIndex].in_use) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  SetLastError(ERROR_SUCCESS);
  // A valid index this thread has not stored to reads as null with no error.
  if (!data || dwFlsIndex >= data->fls_values.size())
    return nullptr;
  return data->fls_values[dwFlsIndex];
}

BOOL WINAPI FlsSetValue(DWORD dwFlsIndex, PVOID lpFlsData) {
  ThreadData* data = CurrentThreadData();
  std::lock_guard<std::mutex> hold(FlsLock());
  if (dwFlsIndex >= FlsSlots().size() || !FlsSlots()[dwFlsIndex].in_use ||
      !data || data->finished) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  // Grows on demand: storing at index 5 in an empty vector makes six entries, the rest null.
  if (data->fls_values.size() <= dwFlsIndex)
    data->fls_values.resize(dwFlsIndex + 1);
  data->fls_values[dwFlsIndex] = lpFlsData;
  FlsThreads().insert(data);
  return TRUE;
}

}  // extern "C"
