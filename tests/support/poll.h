// Waiting for a state that no event marks.

#ifndef TESTS_SUPPORT_POLL_H_
#define TESTS_SUPPORT_POLL_H_

#include <functional>

namespace test_support {

// Checks |done| every few milliseconds until it holds; false only after
// kNoHangMs (a hang). Only for states nothing signals (another thread's
// scheduler state, where a filter's reading stands): anything with an event
// is waited on through that event.
bool PollUntil(const std::function<bool()>& done);
// The same with a bound of its own, for waits longer than kNoHangMs.
bool PollUntil(const std::function<bool()>& done, int bound_ms);

}  // namespace test_support

#endif  // TESTS_SUPPORT_POLL_H_
