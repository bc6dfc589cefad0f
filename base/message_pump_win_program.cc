// The program's variant of the UI pump (see base/base_variant.h): built
// into the program's base only.

#include "base/base_variant.h"
#include "base/message_pump_win.h"

BASE_VARIANT_BEGIN

namespace base {

// static
const wchar_t* MessagePumpForUI::WindowClassName() {
  return L"Chrome_MessagePumpWindow";
}

bool MessagePumpForUI::SkipWorkWhileQuitting() {
  if (!state_->should_quit)
    return false;
  // The run is ending: do no work for this wake-up, but clear the flag, or
  // no further wake-up would ever be posted.
  InterlockedExchange(&have_work_, 0);
  return true;
}

void MessagePumpForUI::RunDueDelayedWork() {
  // Every delayed task that is already due runs in this one message.
  do {
    state_->delegate->DoDelayedWork(&delayed_work_time_);
  } while (!delayed_work_time_.is_null() && GetCurrentDelay() == 0);
}

}  // namespace base

BASE_VARIANT_END
