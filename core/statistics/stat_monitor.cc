#include "core/statistics/stat_monitor.h"

#include <string.h>

#include "platform/copydata.h"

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

void StatMonitor::Show(int32_t action, int32_t type, int32_t total) {
  if (!looked_up_) {
    looked_up_ = true;
    window_ = FindWindowW(kClassName, kTitle);
  }
  if (!window_)
    return;
  MonitorRecord record;
  memset(&record, 0, sizeof(record));
  record.type = static_cast<uint16_t>(type);
  record.total = total;
  COPYDATASTRUCT copy;
  copy.dwData = static_cast<ULONG_PTR>(action + 100);
  copy.cbData = sizeof(record);
  copy.lpData = &record;
  DWORD_PTR answer = 0;
  if (!SendMessageTimeoutW(window_, WM_COPYDATA, 0,
                           reinterpret_cast<LPARAM>(&copy), SMTO_ABORTIFHUNG,
                           send_timeout_ms_, &answer)) {
    window_ = nullptr;
  }
}
