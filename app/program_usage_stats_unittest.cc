#include "app/program_usage_stats.h"

#include <string>

#include "HttpClient/CURLWraper/connect_to.h"
#include "app/app_info.h"
#include "base/at_exit.h"
#include "base/utf_string_conversions.h"
#include "core/statistics/stat_manager.h"
#include "gtest/gtest.h"
#include "service_standin/service_standin.h"
#include "service_standin/stat_services.h"
#include "support/process_names_lock.h"
#include "support/scoped_environment.h"
#include "support/temp_folder.h"

namespace {

// Gives the first value under |name|; the marker for an absent one keeps it apart from a parameter
// sent empty.
std::string Param(const service_standin::RecordedRequest& request,
                  const std::string& name) {
  for (const auto& param : request.params) {
    if (param.first == name)
      return param.second;
  }
  return "<missing>";
}

TEST(ProgramUsageStatsTest, ReportsCarryTheInstallationsFacts) {
  test_support::TempFolder folder;
  service_standin::ServiceStandin standin;
  service_standin::StatServices service(&standin);
  ASSERT_TRUE(standin.Start());
  test_support::ScopedEnvironment route(Qirvo_Net::kConnectToVariable,
                                        standin.ConnectTo());
  AppInfo::SetFilePathForTesting(UTF8ToWide(folder.Path("qirvo.ini")));
  {
    // What registers with this exit manager is torn down at the end of the scope, while the
    // temporary folder still exists.
    base::AtExitManager exit_manager;
    AppInfo* info = AppInfo::GetInstance();
    info->SetString(kAppInfoDeviceGuid,
                    L"{6B29FC40-CA47-1067-B31D-00DD010662DA}");
    info->SetInt64(kAppInfoLastInstallTime, 1790000000);
    info->SetInt(kAppInfoRunCountFromLastInstall, 12);
    info->SetInt(kAppInfoRunCountToday, 3);

    // The manager starts with a source of empty facts; the values expected below arrive because
    // the ProgramUsageStats constructor puts AppFacts in its place.
    StatManager manager(
        [] { return StatClientFacts(); }, [] { return int64_t{1800000000000}; },
        StatManager::PlaySources(), UTF8ToWide(folder.Path("backlog")));
    // The report looks for products' processes among the machine's.
    test_support::ProcessNamesLock no_product_started;
    ProgramUsageStats stats(&manager);
    stats.StatCount(0x82, 1);
    // The synchronous form is used so that the totals and the recorded request can be read right
    // after it, without waiting.
    stats.SyncReportStatInfo(1);
    EXPECT_EQ((std::map<int, int64_t>{{0x82, 1}}), service.Totals(1));
    const service_standin::RecordedRequest report = standin.requests().back();
    EXPECT_TRUE(report.signature_ok);
    EXPECT_EQ("{6B29FC40-CA47-1067-B31D-00DD010662DA}", Param(report, "guid"));
    EXPECT_EQ("1790000000", Param(report, "install"));
    EXPECT_EQ("12", Param(report, "runcount"));
    EXPECT_EQ("3", Param(report, "TodayRun"));
    EXPECT_EQ("0", Param(report, "IsNetBar"));
  }
  AppInfo::SetFilePathForTesting(std::wstring());
  standin.Stop();
}

}  // namespace
