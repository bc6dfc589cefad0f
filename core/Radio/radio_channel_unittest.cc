// A radio channel against the radio services on the stand-in: real HTTP,
// signed requests, songs of the real song model.

#include "core/Radio/radio_channel.h"

#include <memory>
#include <string>

#include "core/Radio/radio_test_util.h"
#include "gtest/gtest.h"

namespace {

const char kManual[] = "/v2/PlayManual/post.json";
const char kPlayAutoPath[] = "/v2/PlayAuto/post.json";
const char kOnDemandPath[] = "/v2/OnDemand/put.json";
const char kPause[] = "/v2/SetPause/put.json";

class RadioChannelTest : public testing::Test {
 protected:
  void SetUp() override {
    world_.radio.SetChannel(9, {radio_test::Song(101), radio_test::Song(102),
                                radio_test::Song(103)});
  }

  RadioChannelPtr MakeChannel() {
    return std::make_shared<RadioChannel>(9, world_.env);
  }

  radio_test::RadioWorld world_;
};

TEST_F(RadioChannelTest, OffersSongAfterSongAndReportsTheOneLeft) {
  RadioChannelPtr channel = MakeChannel();
  EXPECT_FALSE(channel->IsEmpty());
  EXPECT_EQ(9, channel->GetQueueId());
  EXPECT_EQ(kPlayQueueForwardOnly, channel->queue_type());
  // No song yet: nothing to report.
  channel->ReportPause();

  const long first = channel->First();
  ASSERT_GE(first, 0);
  EXPECT_EQ(101, world_.MusicId2Of(first));
  channel->SetCurrent(first);
  world_.play_stat.user_id = 77;
  world_.play_stat.played_position = 1500;
  world_.play_stat.skipped = true;
  const long second = channel->Next(first);
  EXPECT_EQ(102, world_.MusicId2Of(second));
  channel->SetCurrent(second);
  const long third = channel->Next(12345);
  EXPECT_EQ(103, world_.MusicId2Of(third));
  EXPECT_EQ(-1, channel->Prev(third));
  EXPECT_EQ(-1, channel->Last());
  EXPECT_EQ(-1, channel->Random());

  // Each offer is a song with a URL item at its bit rate's quality.
  std::shared_ptr<SongUrlItem> url = world_.urls->Find(third, 1);
  ASSERT_TRUE(url);
  EXPECT_EQ(L"http://media.qirvo.net/files/103.mp3", url->Url);

  // The first Next reports the first song as the one left.
  const struct {
    const char* name;
    std::string value;
  } sent[] = {
      {"ChannelID", "9"},
      {"UserID", "5"},
      {"uid", "5"},
      {"Quality", "3"},
      {"NetType", "0"},
      {"CacheMSeconds", "0"},
      {"OldUserID", "77"},
      {"OldMusicID", "101"},
      {"OldDuration", "2000"},
      {"OldPlayedMSeconds", "1500"},
      {"OldSkipped", "1"},
      {"OldLoved", "0"},
      {"PlugIns", "-1"},
  };
  for (const auto& param : sent) {
    SCOPED_TRACE(param.name);
    EXPECT_EQ(param.value, world_.Param(kPlayAutoPath, 0, param.name));
  }
  EXPECT_EQ(world_.Param(kManual, 0, "OldSerialNo"), "0");
  EXPECT_NE("-1", world_.Param(kPlayAutoPath, 0, "OldSerialNo"));
  // PlayManual carries no flags.
  EXPECT_EQ("-1", world_.Param(kManual, 0, "OldSkipped"));
  for (const auto& request : world_.standin.requests())
    EXPECT_TRUE(request.signature_ok) << request.path;

  channel->SetCurrent(third);
  channel->ReportPause();
  ASSERT_TRUE(world_.standin.WaitForRequests(kPause, 1));
  EXPECT_EQ("103", world_.Param(kPause, 0, "OldMusicID"));
  EXPECT_EQ("-1", world_.Param(kPause, 0, "Quality"));
  EXPECT_EQ(1u, world_.standin.RequestCount(kPause));

  // Picking a song asks for it by its radio id.
  const long picked = channel->Select(second);
  EXPECT_EQ("102", world_.Param(kOnDemandPath, 0, "OldMusicID"));
  EXPECT_EQ(second, picked);
}

TEST_F(RadioChannelTest, NoOfferWhenTheServerFails) {
  RadioChannelPtr channel = MakeChannel();
  const long first = channel->First();
  ASSERT_GE(first, 0);
  channel->SetCurrent(first);
  const struct {
    const char* name;
    service_standin::FaultKind kind;
  } faults[] = {
      {"garbage", service_standin::FaultKind::kGarbage},
      {"server error", service_standin::FaultKind::kStatus500},
      {"cut", service_standin::FaultKind::kCloseEarly},
  };
  for (const auto& fault : faults) {
    SCOPED_TRACE(fault.name);
    service_standin::Fault misbehave;
    misbehave.kind = fault.kind;
    world_.standin.AddFault(kPlayAutoPath, misbehave);
    EXPECT_EQ(-1, channel->Next(first));
    EXPECT_EQ(-1, channel->current_item().songId);
  }
  // Without a current song the pause report is not sent.
  channel->ReportPause();
  EXPECT_GE(channel->Next(-1), 0);
  EXPECT_EQ(0u, world_.standin.RequestCount(kPause));

  // A server that never answers holds the channel only as long as its
  // limit; the late offer is not taken for a later one.
  world_.env->reply_wait_ms = 300;
  service_standin::Fault never;
  never.kind = service_standin::FaultKind::kNeverAnswer;
  world_.standin.AddFault(kPlayAutoPath, never);
  const size_t asked = world_.standin.RequestCount(kPlayAutoPath);
  EXPECT_EQ(-1, channel->Next(-1));
  // The request given up on still goes out; the next is asked for once it
  // holds the silence, which would otherwise go to whichever came first.
  ASSERT_TRUE(world_.standin.WaitForRequests(kPlayAutoPath, asked + 1));
  world_.env->reply_wait_ms = 30000;
  EXPECT_GE(channel->Next(-1), 0);
}

}  // namespace
