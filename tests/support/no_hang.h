// The bound of a test's wait for something that must happen.

#ifndef TESTS_SUPPORT_NO_HANG_H_
#define TESTS_SUPPORT_NO_HANG_H_

namespace test_support {

// Only a hang comes near it, while a loaded machine may stall a thread, a
// starting process or a window manager for many seconds; a healthy run ends
// each such wait at once, so the bound costs nothing.
constexpr int kNoHangMs = 60000;

// A whole program under the sanitizers starting to its window or ending
// (its libraries loaded, the leak check at exit) takes several times longer
// than a wait inside it: over a minute when the machine runs two suites at
// once. Still well inside the test's own time-out.
constexpr int kProgramNoHangMs = 240000;

}  // namespace test_support

#endif  // TESTS_SUPPORT_NO_HANG_H_
