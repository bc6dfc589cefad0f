/*
 * Makes a uniquely named folder under /tmp for each test, builds widened paths inside it and
 * deletes the whole tree afterwards.
 */
#include "common/temp_folder_test_util.h"

#include <stdlib.h>

void TempFolderTest::SetUp() {
  char folder[] = "/tmp/common_test_XXXXXX";
  ASSERT_TRUE(mkdtemp(folder));
  root_ = folder;
}

void TempFolderTest::TearDown() {
  ASSERT_EQ(0, system(("rm -rf '" + root_ + "'").c_str()));
}

std::wstring TempFolderTest::Path(const std::string& name) const {
  const std::string path = root_ + "/" + name;
  return std::wstring(path.begin(), path.end());
}
