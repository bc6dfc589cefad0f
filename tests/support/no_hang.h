// The bound of a test's wait for something that must happen.

#ifndef TESTS_SUPPORT_NO_HANG_H_
#define TESTS_SUPPORT_NO_HANG_H_

namespace test_support {

// Only a hang comes near it, while a loaded machine may stall a thread, a
// starting process or a window manager for many seconds; a healthy run ends
// each such wait at once, so the bound costs nothing.
constexpr int kNoHangMs = 60000;

}  // namespace test_support

#endif  // TESTS_SUPPORT_NO_HANG_H_
