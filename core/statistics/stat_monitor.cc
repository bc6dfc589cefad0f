/*
 * Shows usage counts to a monitor window: the first Show looks it up, and later calls reuse the
 * sender made then or return at once.
 */
#include "core/statistics/stat_monitor.h"

#include <string.h>

#include "platform/user.h"

const wchar_t StatMonitor::kClassName[] = L"TfrmMonitor";
const wchar_t StatMonitor::kTitle[] = L"\u7edf\u8ba1\u6570\u636e\u76d1\u63a7";

namespace {

// One count as the monitor reads it.
struct MonitorRecord {
  uint16_t type;
  uint16_t padding;
  int32_t total;
};
static_assert(sizeof(MonitorRecord) == 8, "the monitor reads 8 bytes");

}  // namespace

StatMonitor::StatMonitor() = default;

StatMonitor::~StatMonitor() = default;

void StatMonitor::set_send_timeout_ms(UINT ms) {
  send_timeout_ms_ = ms;
  if (sender_)
    sender_->set_timeout_ms(ms);
}

void StatMonitor::Show(int32_t action, int32_t type, int32_t total) {
  if (!looked_up_) {
    // Set before the search, so a missing window is not searched for again.
    looked_up_ = true;
    if (HWND window = FindWindowW(kClassName, kTitle))
      sender_.reset(new CopyDataSender(window, send_timeout_ms_));
  }
  if (!sender_)
    return;
  MonitorRecord record;
  // Clears the padding too, which crosses to the monitor with the rest.
  memset(&record, 0, sizeof(record));
  record.type = static_cast<uint16_t>(type);
  record.total = total;
  // Batch 1 goes out as dwData 101.
  sender_->Send(static_cast<ULONG_PTR>(action + 100), &record, sizeof(record));
}
