// The application's usage counts go to the statistics manager, whose
// reports then carry this installation's facts from the application
// information: the device GUID, the last install time and the run counts.

#ifndef APP_PROGRAM_USAGE_STATS_H_
#define APP_PROGRAM_USAGE_STATS_H_

#include "app/usage_stats.h"
#include "core/statistics/stat_info_request.h"

class StatManager;

class ProgramUsageStats : public UsageStats {
 public:
  // |stats| outlives this object.
  explicit ProgramUsageStats(StatManager* stats);
  ~ProgramUsageStats() override;
  ProgramUsageStats(const ProgramUsageStats&) = delete;
  ProgramUsageStats& operator=(const ProgramUsageStats&) = delete;

  // Read at every report, so counts kept since start-up show.
  static StatClientFacts AppFacts();

  void StatCount(int type, int group) override;
  void ReportStatInfo(int group) override;
  void SyncReportStatInfo(int group) override;

 private:
  StatManager* const stats_;
};

#endif  // APP_PROGRAM_USAGE_STATS_H_
