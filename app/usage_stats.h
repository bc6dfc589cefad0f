// Where the application's usage counts go: the statistics manager counts
// one event of a type in a report group and sends a group's report.

#ifndef APP_USAGE_STATS_H_
#define APP_USAGE_STATS_H_

class UsageStats {
 public:
  virtual ~UsageStats() {}
  virtual void StatCount(int type, int group) = 0;
  // Sends the group's report without waiting for the answer.
  virtual void ReportStatInfo(int group) = 0;
  // Sends the group's report and waits until it is sent (the installer
  // ends the program right after).
  virtual void SyncReportStatInfo(int group) { ReportStatInfo(group); }
};

#endif  // APP_USAGE_STATS_H_
