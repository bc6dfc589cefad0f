#include "core/musiclib/music_lib_search_manager.h"

#include "base/utf_string_conversions.h"
#include "core/lyric/services_test_util.h"
#include "gtest/gtest.h"

namespace {

using service_standin::MediaServices;

class SearchRecorder : public SearchInputAssociateObserver {
 public:
  explicit SearchRecorder(services_test::EventLog* log) : log_(log) {}
  void OnInputAssociateValues(
      int32_t serial,
      const std::wstring& text,
      const std::vector<InputAssociateValue>& values) override {
    std::string line = std::to_string(serial) + " " + WideToUTF8(text) + ":";
    for (const InputAssociateValue& value : values) {
      line += " " + WideToUTF8(value.val) + "/" + std::to_string(value.hit) +
              "/" + std::to_string(value.hot);
    }
    log_->Add(line);
  }

 private:
  services_test::EventLog* log_;
};

class MusicLibSearchManagerTest : public testing::Test {
 protected:
  MusicLibSearchManagerTest() : recorder_(&log_) {
    manager_.AddObserver(&recorder_);
  }
  ~MusicLibSearchManagerTest() override { manager_.RemoveObserver(&recorder_); }

  // Sends, then waits until the stand-in answered and the main loop ran
  // what it posted.
  void SendAndSettle(int32_t serial, const std::wstring& text) {
    const size_t before = world_.standin.RequestCount("/search/associate");
    manager_.SendInputAssociate(serial, text);
    ASSERT_TRUE(
        world_.standin.WaitForRequests("/search/associate", before + 1));
  }

  services_test::ServicesWorld world_;
  services_test::EventLog log_;
  SearchRecorder recorder_;
  MusicLibSearchManager manager_;
};

TEST_F(MusicLibSearchManagerTest, AnswersWithCodeOneReachTheObservers) {
  struct Case {
    const char* name;
    const char* query;
    std::vector<MediaServices::Suggestion> values;
    int code;
    bool as_text;
    const char* event;  // null: no notification
  };
  const Case cases[] = {
      {"values in the service's order",
       "zh",
       {{"\xe5\x91\xa8", 3, 9}, {"zhou", 1, 2}},
       1,
       false,
       "1 zh: \xe5\x91\xa8/3/9 zhou/1/2"},
      {"empty list", "none", {}, 1, false, "2 none:"},
      {"code as text", "txt", {{"t", 0, 0}}, 1, true, "3 txt: t/0/0"},
      {"code 0", "zero", {{"z", 0, 0}}, 0, false, nullptr},
      {"other code", "other", {{"o", 0, 0}}, 200, false, nullptr},
  };
  int serial = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    world_.media->SetSuggestions(c.query, c.values, c.code, c.as_text);
    log_.lines.clear();
    SendAndSettle(++serial, UTF8ToWide(c.query));
    if (c.event) {
      ASSERT_TRUE(log_.WaitFor(c.event));
      EXPECT_EQ(1u, log_.lines.size());
    }
  }
  // The failed answers of the last two cases told nobody: a final good
  // answer is the only line.
  log_.lines.clear();
  manager_.SendInputAssociate(++serial, L"none");
  ASSERT_TRUE(log_.WaitFor("6 none:"));
  EXPECT_EQ(std::vector<std::string>{"6 none:"}, log_.lines);

  // A garbage or failed answer tells nobody either.
  service_standin::Fault garbage;
  garbage.kind = service_standin::FaultKind::kGarbage;
  world_.standin.AddFault("/search/associate", garbage);
  service_standin::Fault error;
  error.kind = service_standin::FaultKind::kStatus500;
  world_.standin.AddFault("/search/associate", error);
  // One after the other, so each fault meets its own request.
  SendAndSettle(++serial, L"none");
  SendAndSettle(++serial, L"none");
  SendAndSettle(++serial, L"none");
  ASSERT_TRUE(log_.WaitFor("9 none:"));
  world_.RunPending();
  EXPECT_EQ((std::vector<std::string>{"6 none:", "9 none:"}), log_.lines);
}

// What is typed reaches the service as typed: characters that end a
// parameter, spaces, and letters outside the Chinese code page.
TEST_F(MusicLibSearchManagerTest, TheTextArrivesWhole) {
  const char* const texts[] = {"a&b=c d+e", "Mot\xc3\xb6rhead",
                               "\xe5\x91\xa8\xe6\x9d\xb0 \xc3\x9f%"};
  int serial = 0;
  for (const char* text : texts) {
    SCOPED_TRACE(text);
    world_.media->SetSuggestions(text, {{"hit", 0, 0}});
    log_.lines.clear();
    SendAndSettle(++serial, UTF8ToWide(text));
    ASSERT_TRUE(log_.WaitForCount(1));
    EXPECT_EQ(std::to_string(serial) + " " + text + ": hit/0/0", log_.lines[0]);
  }
}

TEST_F(MusicLibSearchManagerTest, EmptyTextSendsNoQuery) {
  SendAndSettle(1, L"");
  for (const auto& request : world_.standin.requests()) {
    if (request.path == "/search/associate") {
      EXPECT_EQ("/search/associate", request.target);
      EXPECT_EQ("mini.qirvo.net", request.host);
    }
  }
}

TEST_F(MusicLibSearchManagerTest, AnswersKeepTheirOwnSerialsInArrivalOrder) {
  world_.media->SetSuggestions("a", {{"a1", 0, 0}});
  world_.media->SetSuggestions("ab", {{"ab1", 0, 0}});
  // The first request to arrive is held: "ab" is sent only once "a" has
  // arrived, and "a" answers only once "ab" has.
  service_standin::Fault held;
  held.kind = service_standin::FaultKind::kHold;
  world_.standin.AddFault("/search/associate", held);
  manager_.SendInputAssociate(7, L"a");
  ASSERT_TRUE(world_.standin.WaitForRequests("/search/associate", 1));
  manager_.SendInputAssociate(8, L"ab");
  ASSERT_TRUE(log_.WaitForCount(1));
  world_.standin.ReleaseHeld();
  ASSERT_TRUE(log_.WaitForCount(2));
  EXPECT_EQ((std::vector<std::string>{"8 ab: ab1/0/0", "7 a: a1/0/0"}),
            log_.lines);
}

}  // namespace
