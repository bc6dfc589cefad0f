// The optional local monitor of the usage counts: a window of the class
// "TfrmMonitor" titled "统计数据监控", usually of another program. It is
// looked up at the first count and the answer is kept for the manager's
// life (a monitor started later is not found); every count it is shown is
// one WM_COPYDATA (wParam 0) with dwData = the batch + 100 and the 8 bytes
// {16-bit type, 2 bytes of padding, 32-bit total}. A monitor that does not
// answer is given up as CopyDataSender says, so it never holds the reports
// for long.
//
// Threads: the statistics manager's only.

#ifndef CORE_STATISTICS_STAT_MONITOR_H_
#define CORE_STATISTICS_STAT_MONITOR_H_

#include <stdint.h>

#include <memory>

#include "common/copy_data_sender.h"
#include "platform/types.h"

class StatMonitor {
 public:
  static const wchar_t kClassName[];
  static const wchar_t kTitle[];
  // The longest a count waits for the monitor.
  static const UINT kSendTimeoutMs = 1000;

  StatMonitor();
  ~StatMonitor();
  StatMonitor(const StatMonitor&) = delete;
  StatMonitor& operator=(const StatMonitor&) = delete;

  void Show(int32_t action, int32_t type, int32_t total);

  // A test whose monitor must see every count waits longer: a loaded
  // machine can keep a monitor that works from answering within a second.
  void set_send_timeout_ms(UINT ms);

 private:
  UINT send_timeout_ms_ = kSendTimeoutMs;
  bool looked_up_ = false;
  // Null when there is no monitor.
  std::unique_ptr<CopyDataSender> sender_;
};

#endif  // CORE_STATISTICS_STAT_MONITOR_H_
