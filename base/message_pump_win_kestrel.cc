// The player core's variant of the UI pump (see base/base_variant.h): its
// own window class, and one delayed task per timer message. Built into the
// core's base only.

#include "base/base_variant.h"
#include "base/message_pump_win.h"

BASE_VARIANT_BEGIN

namespace base {

// static
const wchar_t* MessagePumpForUI::WindowClassName() {
  return L"MessagePumpWindowForVEVodi";
}

bool MessagePumpForUI::SkipWorkWhileQuitting() {
  return false;
}

void MessagePumpForUI::RunDueDelayedWork() {
  state_->delegate->DoDelayedWork(&delayed_work_time_);
}

}  // namespace base

BASE_VARIANT_END
