/*
 * Polls the waiter count of a handle's object until enough threads have registered; WaitForObjects
 * raises that count before its last test and sleep, not when called.
 */
#include "wait_test_util.h"

#include <memory>

#include "wait.h"

namespace platform {
namespace kernel {

bool AwaitWaiters(HANDLE h, uint32_t count) {
  std::shared_ptr<Object> object = HandleTable::Get().Lookup(h);
  if (!object || !object->IsWaitable())
    return false;
  auto* waitable = static_cast<WaitableObject*>(object.get());
  const ULONGLONG start = GetTickCount64();
  while (waitable->waiter_count()->load() < count) {
    if (GetTickCount64() - start > kNoHangMs)
      return false;
    Sleep(1);
  }
  return true;
}

}  // namespace kernel
}  // namespace platform
