/*
 * Translates first, so that key messages yield their character messages, then dispatches.
 */
#include "app/main_thread_dispatcher.h"

#include "platform/user.h"

MainThreadDispatcher::~MainThreadDispatcher() {}

bool MainThreadDispatcher::Dispatch(const tagMSG& msg) {
  TranslateMessage(&msg);
  DispatchMessageW(&msg);
  return true;
}
