/*
 * Decides which thread creates a lazy instance and makes the others wait until it is published or
 * given up.
 */
#include "base/lazy_instance.h"

#include "base/at_exit.h"
#include "base/base_variant.h"
#include "platform/kernel.h"

BASE_VARIANT_BEGIN

namespace base {

bool LazyInstanceHelper::NeedsInstance() {
  while (true) {
    // Reset on each pass: a failed exchange overwrites it with the state found.
    int expected = STATE_EMPTY;
    if (state_.compare_exchange_strong(expected, STATE_CREATING,
                                       std::memory_order_acquire)) {
      return true;
    }
    int state;
    while ((state = state_.load(std::memory_order_acquire)) == STATE_CREATING)
      Sleep(0);
    if (state == STATE_CREATED)
      return false;
  }
}

void LazyInstanceHelper::CompleteInstance(void* lazy_instance,
                                          void (*dtor)(void*)) {
  // Release pairs with the acquire loads, so a reader that sees STATE_CREATED also sees
  // |instance_|.
  state_.store(STATE_CREATED, std::memory_order_release);
  AtExitManager::RegisterCallback(dtor, lazy_instance);
}

void LazyInstanceHelper::AbandonInstance() {
  state_.store(STATE_EMPTY, std::memory_order_release);
}

}  // namespace base

BASE_VARIANT_END
