/*
 * Keeps the two hooks in file-level pointers, replaced as a pair, and checks each for null before
 * calling it.
 */
#include "ui_framework/core/windows/modal_hooks.h"

namespace velk_ui {

namespace {

EnterModalHook g_enter = nullptr;
LeaveModalHook g_leave = nullptr;

}  // namespace

void SetModalHooks(EnterModalHook enter, LeaveModalHook leave) {
  g_enter = enter;
  g_leave = leave;
}

void* CallEnterModalHook() {
  return g_enter ? g_enter() : nullptr;
}

void CallLeaveModalHook(void* token) {
  if (g_leave)
    g_leave(token);
}

}  // namespace velk_ui
