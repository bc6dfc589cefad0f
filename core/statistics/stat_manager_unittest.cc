#include "core/statistics/stat_manager.h"

#include "core/lyric/services_test_util.h"
#include "core/user/user_session.h"
#include "gtest/gtest.h"
#include "service_standin/stat_services.h"

namespace {

TEST(StatInfoRequestTest, DataTextIsLittleEndianRecordsInTypeOrder) {
  struct Case {
    const char* name;
    StatCounts counts;
    const char* text;
  };
  const Case cases[] = {
      {"none", {}, ""},
      {"one start", {{0x82, 1}}, "820001000000"},
      {"type order and large totals",
       {{0x206, 0x01020304}, {0x0A, 255}},
       "0A00FF000000"
       "060204030201"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.text, StatInfoRequest::DataText(c.counts));
  }
}

class StatManagerTest : public testing::Test {
 protected:
  StatManagerTest()
      : stats_(&world_.standin),
        manager_(
            [] {
              StatClientFacts facts;
              facts.device_guid = L"{guid}";
              facts.run_count_today = 2;
              return facts;
            },
            [] { return int64_t{1800000000123}; }) {}

  services_test::ServicesWorld world_;
  service_standin::StatServices stats_;
  StatManager manager_;
};

TEST_F(StatManagerTest, CountsReachTheServiceSignedAndLeaveTheBatch) {
  manager_.StatCount(kStatStart, kStatActionStartup);
  manager_.StatCount(kStatStart, kStatActionStartup);
  manager_.AddStatCount(kStatMainWindow, 1, kStatActionStartup);
  manager_.AddStatCount(kStatLyricLoaded, 3, kStatActionUsage);
  manager_.SyncReportStatInfo(kStatActionStartup);
  EXPECT_EQ((std::map<int, int64_t>{{kStatMainWindow, 1}, {kStatStart, 2}}),
            stats_.Totals(kStatActionStartup));
  EXPECT_TRUE(manager_.GetCounts(kStatActionStartup).empty());
  EXPECT_EQ((StatCounts{{kStatLyricLoaded, 3}}),
            manager_.GetCounts(kStatActionUsage));
  const std::vector<service_standin::RecordedRequest> requests =
      world_.standin.requests();
  ASSERT_FALSE(requests.empty());
  const service_standin::RecordedRequest& report = requests.back();
  EXPECT_TRUE(report.signature_ok);
  EXPECT_EQ("POST", report.method);
  bool has_guid = false;
  for (const auto& param : report.params)
    has_guid |= param.first == "guid" && param.second == "{guid}";
  EXPECT_TRUE(has_guid);

  // An empty batch is reported all the same.
  manager_.SyncReportStatInfo(kStatActionInstall);
  EXPECT_EQ(2, stats_.Accepted());

  // A registration counts in the usage batch.
  manager_.OnRegisterResult(0, 1, L"");
  manager_.OnRegisterResult(0, 30307, L"x");
  manager_.SyncReportStatInfo(kStatActionUsage);
  EXPECT_EQ((std::map<int, int64_t>{{kStatRegister, 1}, {kStatLyricLoaded, 3}}),
            stats_.Totals(kStatActionUsage));
}

TEST_F(StatManagerTest, NothingIsLostWhileTheServiceIsDown) {
  stats_.SetDown(true);
  for (int reports = 1; reports <= 3; ++reports) {
    SCOPED_TRACE(reports);
    manager_.StatCount(kStatNoLyric, kStatActionUsage);
    manager_.SyncReportStatInfo(kStatActionUsage);
    EXPECT_EQ(reports, manager_.GetCounts(kStatActionUsage)[kStatNoLyric]);
  }
  stats_.SetDown(false);
  manager_.StatCount(kStatLyricLoaded, kStatActionUsage);
  manager_.SyncReportStatInfo(kStatActionUsage);
  EXPECT_EQ((std::map<int, int64_t>{{kStatLyricLoaded, 1}, {kStatNoLyric, 3}}),
            stats_.Totals(kStatActionUsage));
  EXPECT_TRUE(manager_.GetCounts(kStatActionUsage).empty());

  // An answer lost after the service counted gives a repeat, never a loss.
  service_standin::Fault cut;
  cut.kind = service_standin::FaultKind::kCloseEarly;
  world_.standin.AddFault("/v1/kvstatistics/post.json", cut);
  manager_.StatCount(kStatMainWindow, kStatActionUsage);
  manager_.SyncReportStatInfo(kStatActionUsage);
  EXPECT_EQ(1, manager_.GetCounts(kStatActionUsage)[kStatMainWindow]);
  manager_.SyncReportStatInfo(kStatActionUsage);
  EXPECT_EQ(2, stats_.Totals(kStatActionUsage)[kStatMainWindow]);
}

}  // namespace
