// A fixture whose tests each get a temporary folder of their own, made
// before the test and removed with everything in it after.

#ifndef COMMON_TEMP_FOLDER_TEST_UTIL_H_
#define COMMON_TEMP_FOLDER_TEST_UTIL_H_

#include <string>

#include "gtest/gtest.h"

class TempFolderTest : public testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // |name| in the folder, widened (test names are ASCII).
  std::wstring Path(const std::string& name) const;

  // The folder, without a trailing separator.
  std::string root_;
};

#endif  // COMMON_TEMP_FOLDER_TEST_UTIL_H_
