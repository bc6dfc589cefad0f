// What LeakSanitizer passes over in a process that showed real web pages
// (see toolkit_leaks.cc): the toolkit's and the engine's state, left at
// exit on purpose, as the lines of a suppressions file.

#ifndef TESTS_SUPPORT_TOOLKIT_SUPPRESSIONS_H_
#define TESTS_SUPPORT_TOOLKIT_SUPPRESSIONS_H_

#include <string>

namespace test_support {

const char* ToolkitLeakSuppressions();

// The LSAN_OPTIONS for a program started by a test that will show pages:
// the test's own suppressions file (from |lsan_options|, the test's
// options) joined with the toolkit's in a file of |folder|, and no
// thread-local storage scanned; |extra| lines are added to the file.
// Empty when the file cannot be written.
std::string ToolkitLeakOptions(const std::string& lsan_options,
                               const std::string& folder,
                               const std::string& extra = std::string());

}  // namespace test_support

#endif  // TESTS_SUPPORT_TOOLKIT_SUPPRESSIONS_H_
