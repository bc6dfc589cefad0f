// Test binaries that link the runtime base log into their private world (its
// TMPDIR), never into the folder of the binary, where every run would share
// one file.

#ifndef BASE_TEST_LOG_FILE_TESTHELPER_H_
#define BASE_TEST_LOG_FILE_TESTHELPER_H_

#include "base/base_variant.h"

BASE_VARIANT_BEGIN
namespace logging {

// Points the log file at "debug.log" in the temporary folder. Runs before
// every test binary's tests; a test that moved the log file moves it back
// with this.
void UseTestLogFile();

}  // namespace logging
BASE_VARIANT_END

#endif  // BASE_TEST_LOG_FILE_TESTHELPER_H_
