// A fixture whose tests each get a temporary folder of their own, made
// before the test and removed with everything in it after.

#ifndef COMMON_TEMP_FOLDER_TEST_UTIL_H_
#define COMMON_TEMP_FOLDER_TEST_UTIL_H_

#include <string>

#include "gtest/gtest.h"
#include "support/temp_folder.h"

class TempFolderTest : public testing::Test {
 protected:
  void SetUp() override { ASSERT_FALSE(root_.empty()); }

  // |name| in the folder, widened.
  std::wstring Path(const std::string& name) const {
    return folder_.WidePath(name);
  }

  test_support::TempFolder folder_;
  // The folder, without a trailing separator.
  const std::string root_ = folder_.path();
};

#endif  // COMMON_TEMP_FOLDER_TEST_UTIL_H_
