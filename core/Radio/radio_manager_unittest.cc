#include "core/Radio/radio_manager.h"

#include <memory>
#include <string>
#include <vector>

#include "core/Radio/dao_history_radio_channel.h"
#include "core/Radio/radio_test_util.h"
#include "core/Radio/sync_collected_channel.h"
#include "core/database/database_test_util.h"
#include "gtest/gtest.h"

namespace {

// No space follows the comma: {2, 3} gives "2,3", and no ids give an empty text, which the
// recorder shows as "[]".
std::string ChannelIds(const std::vector<long>& ids) {
  std::string text;
  for (long id : ids)
    text += (text.empty() ? "" : ",") + std::to_string(id);
  return text;
}

// Turns each notification into one line of text, so a test checks content and order in a single
// comparison. The list's type is written as its number: 1 is the history, 0 the collected
// channels.
class RadioRecorder : public RadioChannelChangedObserver {
 public:
  void OnRadioChannelLoaded(const std::vector<long>& ids,
                            RadioChannelType type) override {
    lines.push_back("loaded " + std::to_string(type) + " [" + ChannelIds(ids) +
                    "]");
  }
  void OnRadioChannelAdded(long id, RadioChannelType type) override {
    lines.push_back("added " + std::to_string(type) + " " + std::to_string(id));
  }
  void OnRadioChannelDeleted(long id, RadioChannelType type) override {
    lines.push_back("deleted " + std::to_string(type) + " " +
                    std::to_string(id));
  }
  void OnRadioChannelClean(RadioChannelType type) override {
    lines.push_back("clean " + std::to_string(type));
  }
  // Swapping with an empty vector also clears the recorder, so the next Take returns only what was
  // announced since this one.
  std::vector<std::string> Take() {
    std::vector<std::string> taken;
    taken.swap(lines);
    return taken;
  }
  std::vector<std::string> lines;
};

// SetUp already loads and settles, so every test begins with one "loaded" line in the recorder
// until it is taken.
class RadioManagerTest : public testing::Test {
 protected:
  void SetUp() override { Open(); }
  void TearDown() override { Close(); }

  // Stands for a program start, also in mid-test. The observer is added before LoadData so that
  // the load's announcement is recorded.
  void Open() {
    manager_ =
        std::make_unique<RadioManager>(world_.database.get(), world_.env);
    manager_->AddObserver(&recorder_);
    manager_->LoadData();
    Settle();
  }
  // The recorder leaves first and hears nothing from the shutdown. Announcements can outlive the
  // manager on the main loop, so the loop is drained after the manager is gone.
  void Close() {
    manager_->RemoveObserver(&recorder_);
    manager_.reset();
    world_.main_loop.RunAllPending();
  }
  // The order matters: tasks on the manager's thread post their announcements to the main loop, so
  // draining the loop before that thread is idle would miss the late ones.
  void Settle() {
    manager_->WaitForIdle();
    world_.main_loop.RunAllPending();
  }
  // The apostrophe would end a quoted SQL text early if the name were put into a statement
  // unescaped; the history test reads it back from the table.
  RadioChannelPtr Channel(long id) {
    auto channel = std::make_shared<RadioChannel>(id, world_.env);
    channel->ChannelName = L"it's " + std::to_wstring(id);
    return channel;
  }
  // Asks the table rather than the manager's list. Ordered by _id, a channel played again comes
  // last because it got a new row.
  std::vector<int64_t> StoredIds() {
    return database_test::QueryIntegers(
        world_.database.get(),
        L"Select ChannelId From RadioChannel Order By _id");
  }

  // Declared before the manager so that it is destroyed after it: the manager works on this
  // world's database and environment.
  radio_test::RadioWorld world_;
  std::unique_ptr<RadioManager> manager_;
  RadioRecorder recorder_;
};

TEST_F(RadioManagerTest, TheHistoryKeepsTheSevenPlayedLast) {
  EXPECT_EQ(std::vector<std::string>({"loaded 1 []"}), recorder_.Take());
  for (long id = 1; id <= 8; ++id)
    manager_->AddHistoryChannel(Channel(id));
  Settle();
  std::vector<std::string> lines = recorder_.Take();
  // Seven adds give seven lines; the eighth channel gives two, the deletion of channel 1 and then
  // its own add, which makes nine.
  ASSERT_EQ(9u, lines.size());
  EXPECT_EQ("deleted 1 1", lines[7]);
  EXPECT_EQ("added 1 8", lines[8]);
  // Played again: to the end, under a new row.
  manager_->AddHistoryChannel(Channel(4));
  // Channel 99 is not in the history, so this must add no line to the two expected below.
  manager_->DeleteHistoryChannel(99);
  Settle();
  EXPECT_EQ(std::vector<std::string>({"deleted 1 4", "added 1 4"}),
            recorder_.Take());
  EXPECT_EQ(std::vector<int64_t>({2, 3, 5, 6, 7, 8, 4}), StoredIds());
  RadioChannelPtr found = manager_->FindChannel(5, kRadioChannelHistory);
  ASSERT_TRUE(found);
  EXPECT_EQ(L"it's 5", found->ChannelName);
  EXPECT_FALSE(manager_->FindChannel(1, kRadioChannelHistory));

  // From here the history can come only from the table: a new manager on the reopened database
  // must load the same order and names.
  Close();
  world_.Reopen();
  Open();
  EXPECT_EQ(std::vector<std::string>({"loaded 1 [2,3,5,6,7,8,4]"}),
            recorder_.Take());
  EXPECT_EQ(L"it's 4", manager_->FindChannelInAnyList(4)->ChannelName);
}

TEST_F(RadioManagerTest, RowsBeyondTheLimitAreDroppedAtStart) {
  for (long id = 1; id <= 9; ++id)
    manager_->AddHistoryChannel(Channel(id));
  Settle();
  // The manager must be gone before rows are written behind its back, as its own list would not
  // know of them.
  Close();
  // Rows written around the manager, as an older program or a damaged
  // file might have left them.
  auto table = std::make_shared<DAOHistoryRadioChannel>(world_.env);
  world_.database->InitTable(table);
  // The table held 3 to 9 after the nine plays, so these rows come after a full history. At the
  // next start 20 and 21 are removed as beyond the limit, while -3 is not loaded but its row
  // stays.
  for (long id : {20L, -3L, 21L})
    table->InsertItem(*Channel(id));
  world_.Reopen();
  // Discards the lines of the first part, leaving only the new start's load to compare.
  recorder_.Take();
  Open();
  EXPECT_EQ(std::vector<std::string>({"loaded 1 [3,4,5,6,7,8,9]"}),
            recorder_.Take());
  EXPECT_EQ(std::vector<int64_t>({3, 4, 5, 6, 7, 8, 9, -3}), StoredIds());
}

TEST_F(RadioManagerTest, CollectedChannelsFollowTheLoginAndTheServer) {
  service_standin::RadioChannelInfo older;
  older.id = 30;
  older.name = "\xe5\xa4\x9c";  // 夜
  older.type = 2;
  older.picture = "http://p/30.jpg";
  service_standin::RadioChannelInfo newer;
  newer.id = 31;
  world_.radio.SetCollected(5, {older, newer});
  recorder_.Take();
  UserLogin login;
  login.user_id = 5;
  // Result 0 is no successful login, so nothing is fetched and no line appears.
  manager_->OnLoginResult(login, 0, L"");
  Settle();
  EXPECT_TRUE(recorder_.Take().empty());
  manager_->OnLoginResult(login, 1, L"");
  Settle();
  // Last entry first.
  EXPECT_EQ(std::vector<std::string>({"loaded 0 [31,30]"}), recorder_.Take());
  RadioChannelPtr channel = manager_->FindChannel(30, kRadioChannelCollected);
  ASSERT_TRUE(channel);
  // The three UTF-8 bytes set above must arrive as one wide character.
  EXPECT_EQ(L"\u591c", channel->ChannelName);
  EXPECT_EQ(2, channel->ChannelType);
  EXPECT_EQ(L"http://p/30.jpg", channel->PictureUrl);

  manager_->CollectChannel(Channel(32));
  // Channel 30 is already collected, and 99 below never was; the server confirms both requests, so
  // both are announced all the same.
  manager_->CollectChannel(Channel(30));
  manager_->CancelCollectedChannel(31);
  manager_->CancelCollectedChannel(99);
  Settle();
  EXPECT_EQ(std::vector<std::string>(
                {"added 0 32", "added 0 30", "deleted 0 31", "deleted 0 99"}),
            recorder_.Take());
  // The server started with 30 and 31: 32 came, 31 went, and collecting 30 again did not double
  // it.
  EXPECT_EQ(std::vector<int64_t>({30, 32}), world_.radio.Collected(5));
  const std::string tuid = world_.Param("/ccollect/post.do", 0, "tuid");
  EXPECT_EQ("5", tuid);
  for (const auto& request : world_.standin.requests()) {
    // Ten is the length of "/ccollect/"; requests to other paths are passed over.
    if (request.path.compare(0, 10, "/ccollect/") == 0) {
      EXPECT_TRUE(request.signature_ok) << request.path;
    }
  }

  // A failed collect changes nothing and says nothing.
  service_standin::Fault garbage;
  garbage.kind = service_standin::FaultKind::kGarbage;
  world_.standin.AddFault("/ccollect/post.do", garbage);
  manager_->CollectChannel(Channel(33));
  Settle();
  EXPECT_TRUE(recorder_.Take().empty());
  EXPECT_FALSE(manager_->FindChannel(33, kRadioChannelCollected));

  manager_->OnLogout(5);
  Settle();
  EXPECT_EQ(std::vector<std::string>({"clean 0"}), recorder_.Take());
  EXPECT_FALSE(manager_->FindChannel(30, kRadioChannelCollected));
}

// Another user logging in without a logout gets only their own channels,
// as the favourites do; the same user again is not doubled.
TEST_F(RadioManagerTest, ALoginReplacesTheCollectedChannels) {
  service_standin::RadioChannelInfo mine, theirs;
  mine.id = 30;
  theirs.id = 40;
  world_.radio.SetCollected(5, {mine});
  world_.radio.SetCollected(6, {theirs});
  UserLogin login;
  login.user_id = 5;
  manager_->OnLoginResult(login, 1, L"");
  Settle();
  recorder_.Take();
  login.user_id = 6;
  manager_->OnLoginResult(login, 1, L"");
  // The same user again: the list is emptied and fetched anew, so each login gives a "clean" and a
  // "loaded" line.
  manager_->OnLoginResult(login, 1, L"");
  Settle();
  EXPECT_EQ(std::vector<std::string>(
                {"clean 0", "loaded 0 [40]", "clean 0", "loaded 0 [40]"}),
            recorder_.Take());
  EXPECT_FALSE(manager_->FindChannel(30, kRadioChannelCollected));
  // A doubled 40 could survive a single cancel, so the lookup afterwards shows that it was held
  // once.
  manager_->CancelCollectedChannel(40);
  Settle();
  EXPECT_FALSE(manager_->FindChannel(40, kRadioChannelCollected));
}

// The result is bounded by both the declared count and the entries present. Count 2 with three
// entries keeps channels 1 and 2, and count 3 with two entries gives the same pair, last entry
// first. A missing or negative count gives no channels.
TEST(CollectedChannelListTest, CountAndEntriesAgree) {
  const struct {
    const char* name;
    std::string body;
    std::vector<long> ids;
  } cases[] = {
      {"count below the entries",
       R"({"data":{"count":2,"collects":[{"channel":{"ciId":1}},)"
       R"({"channel":{"ciId":2}},{"channel":{"ciId":3}}]}})",
       {2, 1}},
      {"count above the entries: no channel of nothing",
       R"({"data":{"count":3,"collects":[{"channel":{"ciId":1}},)"
       R"({"channel":{"ciId":2}}]}})",
       {2, 1}},
      {"huge count", R"({"data":{"count":2147483647,"collects":[]}})", {}},
      {"no count", R"({"data":{"collects":[{"channel":{"ciId":1}}]}})", {}},
      {"negative count", R"({"data":{"count":-1}})", {}},
      {"not JSON", "<html>", {}},
  };
  for (const auto& test : cases) {
    SCOPED_TRACE(test.name);
    std::vector<long> ids;
    for (const RadioChannelPtr& channel :
         ParseCollectedChannelList(test.body, nullptr))
      ids.push_back(channel->channel_id());
    EXPECT_EQ(test.ids, ids);
  }
  // Only the number 200 confirms; the text "200", another code or an empty body does not.
  EXPECT_TRUE(ParseCollectedChannelResult(R"({"code":200})"));
  EXPECT_FALSE(ParseCollectedChannelResult(R"({"code":"200"})"));
  EXPECT_FALSE(ParseCollectedChannelResult(R"({"code":201})"));
  EXPECT_FALSE(ParseCollectedChannelResult(""));
}

}  // namespace
