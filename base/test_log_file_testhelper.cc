/*
 * Registers a global test environment whose set-up sends the log to debug.log under TMPDIR, or
 * under /tmp when that is unset or empty.
 */
#include "base/test_log_file_testhelper.h"

#include <stdlib.h>

#include <string>

#include "base/logging.h"
#include "base/utf_string_conversions.h"
#include "gtest/gtest.h"

BASE_VARIANT_BEGIN
namespace logging {

void UseTestLogFile() {
  const char* folder = getenv("TMPDIR");
  const std::string path =
      std::string(folder && *folder ? folder : "/tmp") + "/debug.log";
  SetLogFilePathForTesting(UTF8ToWide(path));
}

namespace {

class TestLogFileEnvironment : public testing::Environment {
 public:
  void SetUp() override { UseTestLogFile(); }
};

// Registered during static initialisation, so no test has to call it; gtest takes ownership of the
// environment.
testing::Environment* const g_environment =
    testing::AddGlobalTestEnvironment(new TestLogFileEnvironment);

}  // namespace
}  // namespace logging
BASE_VARIANT_END
