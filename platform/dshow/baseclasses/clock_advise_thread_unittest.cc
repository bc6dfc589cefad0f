// The advise calls every clock of the layer answers through
// ClockAdviseThread: their argument checks, and a request that is due.

#include "platform/dshow/baseclasses/clock_advise_thread.h"

#include "gtest/gtest.h"
#include "platform/kernel.h"

namespace platform {
namespace dshow {
namespace {

TEST(ClockAdviseThreadTest, ArgumentChecks) {
  REFERENCE_TIME now = 5 * UNITS;
  ClockAdviseThread advice({[&now] { return now; }, "AdviseTest", UNITS, true});
  HANDLE event = CreateEventW(nullptr, FALSE, FALSE, nullptr);
  HANDLE semaphore = CreateSemaphoreW(nullptr, 0, 100, nullptr);
  const HEVENT e = reinterpret_cast<HEVENT>(event);
  const HSEMAPHORE s = reinterpret_cast<HSEMAPHORE>(semaphore);
  DWORD_PTR cookie = 99;
  struct Case {
    const char* what;
    HRESULT hr;
    HRESULT expected;
  } cases[] = {
      {"time 0", advice.AdviseTime(0, 0, e, &cookie), E_INVALIDARG},
      {"negative base", advice.AdviseTime(-1, UNITS, e, &cookie), E_INVALIDARG},
      {"negative stream time", advice.AdviseTime(now, -1, e, &cookie),
       E_INVALIDARG},
      {"overflowing sum", advice.AdviseTime(MAX_TIME, 1, e, &cookie),
       E_INVALIDARG},
      {"no event", advice.AdviseTime(now, 0, 0, &cookie), E_INVALIDARG},
      {"no cookie", advice.AdviseTime(now, 0, e, nullptr), E_POINTER},
      {"periodic start 0", advice.AdvisePeriodic(0, UNITS, s, &cookie),
       E_INVALIDARG},
      {"periodic start MAX_TIME",
       advice.AdvisePeriodic(MAX_TIME, UNITS, s, &cookie), E_INVALIDARG},
      {"period 0", advice.AdvisePeriodic(now, 0, s, &cookie), E_INVALIDARG},
      {"no semaphore", advice.AdvisePeriodic(now, UNITS, 0, &cookie),
       E_INVALIDARG},
      {"periodic no cookie", advice.AdvisePeriodic(now, UNITS, s, nullptr),
       E_POINTER},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.expected, c.hr) << c.what;
  }
  EXPECT_EQ(0u, cookie);  // A refused request leaves no cookie.
  EXPECT_EQ(S_FALSE, advice.Unadvise(12345));

  // A time already passed is signalled at once; its cookie is spent.
  ASSERT_EQ(S_OK, advice.AdviseTime(UNITS, UNITS, e, &cookie));
  EXPECT_NE(0u, cookie);
  EXPECT_EQ(WAIT_OBJECT_0, WaitForSingleObject(event, 120000));
  EXPECT_EQ(S_FALSE, advice.Unadvise(cookie));
  ASSERT_EQ(S_OK, advice.AdvisePeriodic(now + UNITS, UNITS, s, &cookie));
  EXPECT_EQ(S_OK, advice.Unadvise(cookie));
  CloseHandle(event);
  CloseHandle(semaphore);
}

}  // namespace
}  // namespace dshow
}  // namespace platform
