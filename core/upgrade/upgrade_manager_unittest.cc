#include "core/upgrade/upgrade_manager.h"

#include <memory>
#include <vector>

#include "base/synchronization/waitable_event.h"
#include "core/lyric/services_test_util.h"
#include "gtest/gtest.h"
#include "service_standin/release_service.h"
#include "support/no_hang.h"

namespace {

// The answers one caller got, waited for without sleeping. The manager's
// thread may still be inside the callback when a waiting test ends, so what
// the callback touches lives as long as the callback.
class Answers {
 public:
  UpgradeManager::Callback Callback() {
    std::shared_ptr<State> state = state_;
    return [state](std::shared_ptr<LastestVersionInfo> info) {
      base::AutoLock hold(state->lock);
      state->infos.push_back(info);
      state->arrived.Signal();
    };
  }
  bool Wait() {
    return state_->arrived.TimedWait(
        base::TimeDelta::FromMilliseconds(test_support::kNoHangMs));
  }
  size_t count() {
    base::AutoLock hold(state_->lock);
    return state_->infos.size();
  }
  std::shared_ptr<LastestVersionInfo> last() {
    base::AutoLock hold(state_->lock);
    return state_->infos.back();
  }

 private:
  struct State {
    base::Lock lock;
    std::vector<std::shared_ptr<LastestVersionInfo>> infos;
    base::WaitableEvent arrived{false, false};
  };
  const std::shared_ptr<State> state_ = std::make_shared<State>();
};

class UpgradeManagerTest : public testing::Test {
 protected:
  UpgradeManagerTest() : release_(&world_.standin) {}

  services_test::ServicesWorld world_;
  service_standin::ReleaseService release_;
  UpgradeManager manager_;
};

TEST_F(UpgradeManagerTest, AnswersAcceptedAndRefused) {
  struct Case {
    const char* name;
    const char* body;
    bool accepted;
    int version;
  };
  const Case cases[] = {
      {"newer version",
       "{\"code\":200,\"data\":{\"versioIntro\":\"\xe6\x96\xb0\","
       "\"versionType\":\"r\",\"versionNumber\":2105,\"fileUrl\":\"http://d/"
       "q.deb\",\"alertIntervalDay\":3}}",
       true, 2105},
      {"empty data", "{\"code\":200,\"data\":{}}", true, 0},
      {"other code", "{\"code\":201,\"data\":{}}", false, 0},
      {"not JSON", "<html>", false, 0},
      {"code past 64 bits", "{\"code\":1e19,\"data\":{}}", false, 0},
      {"number as text", "{\"code\":200,\"data\":{\"versionNumber\":\"3\"}}",
       false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    release_.SetAnswer(c.body);
    Answers answers;
    manager_.CheckUpgrade(answers.Callback());
    ASSERT_TRUE(answers.Wait());
    EXPECT_EQ(c.accepted, answers.last() != nullptr);
    if (answers.last()) {
      EXPECT_EQ(c.version, answers.last()->versionNumber);
    }
  }
  for (const auto& request : world_.standin.requests())
    EXPECT_TRUE(request.signature_ok);
}

TEST_F(UpgradeManagerTest, ConcurrentCallersShareOneCheckAndCancelSilences) {
  // Each check is held at the service until the test lets it answer.
  service_standin::Fault held;
  held.kind = service_standin::FaultKind::kHold;
  world_.standin.AddFault("/release/get.do", held);
  Answers first, second;
  manager_.CheckUpgrade(first.Callback());
  manager_.CheckUpgrade(second.Callback());
  world_.standin.ReleaseHeld();
  ASSERT_TRUE(first.Wait());
  ASSERT_TRUE(second.Wait());
  EXPECT_EQ(1u, world_.standin.RequestCount("/release/get.do"));

  // A cancelled check answers nobody, even when its answer arrives.
  world_.standin.AddFault("/release/get.do", held);
  Answers cancelled;
  manager_.CheckUpgrade(cancelled.Callback());
  ASSERT_TRUE(world_.standin.WaitForRequests("/release/get.do", 2));
  manager_.CancelCheck();
  world_.standin.ReleaseHeld();
  // A later check still works, and only its caller hears.
  Answers later;
  manager_.CheckUpgrade(later.Callback());
  ASSERT_TRUE(later.Wait());
  EXPECT_EQ(0u, cancelled.count());
  EXPECT_EQ(1u, first.count());
}

}  // namespace
