/*
 * Shares one message loop pointer between threads through an atomic, without taking ownership of
 * the loop.
 */
#include "common/main_message_loop.h"

#include <atomic>

namespace qirvo {

namespace {

std::atomic<MessageLoop*> g_main_loop(nullptr);

}  // namespace

void SetMainMessageLoop(MessageLoop* loop) {
  g_main_loop.store(loop, std::memory_order_release);
}

MessageLoop* GetMainMessageLoop() {
  return g_main_loop.load(std::memory_order_acquire);
}

}  // namespace qirvo
