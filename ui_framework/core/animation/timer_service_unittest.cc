#include "ui_framework/core/animation/timer_service.h"

#include "gtest/gtest.h"

namespace velk_ui {
namespace {

class TimerServiceTest : public testing::Test {
 protected:
  ~TimerServiceTest() override { TimerService::Shutdown(); }

  // The id SetTimer gave the owner's timer: the ticks of a thread timer
  // arrive as WM_TIMER messages naming it.
  static UINT_PTR NextTimerId() {
    MSG message;
    while (GetMessageW(&message, nullptr, 0, 0) > 0) {
      if (message.message == WM_TIMER) {
        UINT_PTR id = message.wParam;
        DispatchMessageW(&message);
        return id;
      }
      DispatchMessageW(&message);
    }
    return 0;
  }
};

TEST_F(TimerServiceTest, CallsBackThroughTheMessageLoop) {
  int a = 0, b = 0;
  int owner_a = 0, owner_b = 0;
  TimerService* service = TimerService::Instance();
  EXPECT_EQ(&owner_a,
            service->SetTimer(&owner_a, 10, [&a](void* owner) { ++a; }));
  // A second call changes only the interval: the first callback stays.
  service->SetTimer(&owner_a, 5, [&b](void*) { b += 100; });
  EXPECT_EQ(1u, service->timer_count());
  while (a == 0)
    NextTimerId();
  EXPECT_EQ(0, b);

  void* key = service->SetTimer(&owner_b, 5, [&b](void* owner) { ++b; });
  while (b == 0)
    NextTimerId();
  EXPECT_TRUE(service->KillTimer(&key));
  EXPECT_EQ(nullptr, key);
  EXPECT_FALSE(service->KillTimer(&key));
  void* stopped = &owner_b;
  EXPECT_FALSE(service->KillTimer(&stopped));
}

TEST_F(TimerServiceTest, StopsInsideItsCallbackAndGoesAwayWhenEmpty) {
  int ticks = 0;
  int owner = 0;
  void* key = nullptr;
  TimerService* service = TimerService::Instance();
  key = service->SetTimer(&owner, 1, [&](void* self) {
    ++ticks;
    EXPECT_EQ(&owner, self);
    EXPECT_TRUE(TimerService::Current()->KillTimer(&key));
  });
  while (TimerService::Current())
    NextTimerId();
  // The tick that stopped it was the last: the service is gone.
  EXPECT_EQ(1, ticks);

  // One more tick of a stopped timer finds no service.
  TimerService::OnTimer(nullptr, WM_TIMER, 12345, 0);
  EXPECT_EQ(nullptr, TimerService::Current());
  EXPECT_NE(nullptr, TimerService::Instance());
}

TEST_F(TimerServiceTest, DeadEntriesGoAtTheNextTickOfAnyTimer) {
  int owner_a = 0, owner_b = 0;
  int b = 0;
  TimerService* service = TimerService::Instance();
  void* a_key = service->SetTimer(&owner_a, 60000, [](void*) {});
  service->SetTimer(&owner_b, 1, [&b](void*) { ++b; });
  service->KillTimer(&a_key);
  EXPECT_EQ(1u, service->timer_count());
  while (b == 0)
    NextTimerId();
  EXPECT_EQ(service, TimerService::Current());  // b still runs
  void* b_key = &owner_b;
  service->KillTimer(&b_key);
  TimerService::OnTimer(nullptr, WM_TIMER, 0, 0);  // any tick sweeps
  EXPECT_EQ(nullptr, TimerService::Current());
}

}  // namespace
}  // namespace velk_ui
