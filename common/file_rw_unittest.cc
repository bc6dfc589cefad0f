/*
 * Exercises velk::FileRW on real files in the fixture's folder. Standard streams write the source
 * files and read back the changed one, so the class is compared with an independent view of the
 * disk. One test follows reads and seeks in a file opened for reading; the other shows what the
 * two flags do to missing and existing files.
 */
#include "common/file_rw.h"

#include <stdlib.h>

#include <fstream>
#include <string>
#include <vector>

#include "common/temp_folder_test_util.h"
#include "gtest/gtest.h"

namespace {

class FileRWTest : public TempFolderTest {};

TEST_F(FileRWTest, ReadsInPiecesUntilTheEnd) {
  std::string data(150000, '\0');
  // 7 is odd, so the bytes run through all 256 values before repeating; zero bytes and line ends
  // are among them.
  for (size_t i = 0; i < data.size(); ++i)
    data[i] = static_cast<char>(i * 7);
  std::ofstream(root_ + "/big", std::ios::binary) << data;
  velk::FileRW file(Path("big"), true, false);
  ASSERT_TRUE(file.IsOpen());
  EXPECT_EQ(150000, file.GetSize());
  std::vector<char> buffer(200000);
  EXPECT_EQ(150000, file.Read(buffer.data(), 200000));
  EXPECT_EQ(0, memcmp(data.data(), buffer.data(), data.size()));
  EXPECT_EQ(0, file.Read(buffer.data(), 0));
  EXPECT_EQ(100, file.SeekTo(100));
  EXPECT_EQ(149990, file.Seek(-10, velk::FileRW::kEnd));
  EXPECT_EQ(149990, file.Tell());
  EXPECT_EQ(-1, file.Seek(-1, velk::FileRW::kBegin));
  EXPECT_EQ(-1, file.Write("x", 1));  // opened for reading
}

TEST_F(FileRWTest, OpenModes) {
  velk::FileRW missing(Path("missing"), true, false);
  EXPECT_FALSE(missing.IsOpen());
  EXPECT_EQ(-1, missing.GetSize());
  EXPECT_EQ(-1, missing.Read(nullptr, 5));

  std::ofstream(root_ + "/ten") << "0123456789";
  {
    // With the last flag false the old bytes stay: four written at position 0 overlay "0123" and
    // the size remains 10.
    velk::FileRW keep(Path("ten"), false, false);
    ASSERT_TRUE(keep.IsOpen());
    EXPECT_EQ(0, keep.Tell());
    EXPECT_EQ(4, keep.Write("abcd", 4));
    EXPECT_EQ(10, keep.GetSize());
  }
  std::ifstream in(root_ + "/ten");
  std::string text;
  in >> text;
  EXPECT_EQ("abcd456789", text);
  velk::FileRW emptied(Path("ten"), false, true);
  EXPECT_EQ(0, emptied.GetSize());
  velk::FileRW made(Path("new"), false, false);
  EXPECT_TRUE(made.IsOpen());
}

}  // namespace
