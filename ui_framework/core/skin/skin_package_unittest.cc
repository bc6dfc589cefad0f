/*
 * Checks the skin package format from both ends: the writer builds packages in memory or in a
 * temporary folder, and SkinPackage reads them back. One test pins single bytes of the writer's
 * output, so that a change made alike in writer and reader still shows. The damage tests take an
 * intact package, change or cut bytes at offsets worked out from the layout, and check which names
 * and data survive. The last test runs the skin_pack program on a real folder and needs that
 * binary under QIRVO_BINARY_DIR.
 */
#include "ui_framework/core/skin/skin_package.h"

#include <stdlib.h>

#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "support/file_bytes.h"
#include "support/temp_folder.h"
#include "ui_framework/core/skin/skin_package_writer.h"

namespace velk_ui {
namespace {

using test_support::ReadFileBytes;
using test_support::TempFolder;
using test_support::WriteFileBytes;

// Steps of 7 modulo 256 run through all 256 byte values before repeating, so shifted data shows
// up. 4096 is a multiple of 256, so byte 4096 has the value of byte 0: both are 1 for seed 1.
std::vector<uint8_t> Pattern(size_t size, uint8_t seed) {
  std::vector<uint8_t> bytes(size);
  for (size_t i = 0; i < size; ++i)
    bytes[i] = static_cast<uint8_t>(seed + i * 7);
  return bytes;
}

std::vector<uint8_t> Entry(SkinPackage* package, const std::wstring& name) {
  std::vector<uint8_t> data;
  EXPECT_TRUE(package->ReadEntry(name, &data)) << name;
  return data;
}

TEST(SkinPackageTest, ReadsBackWhatTheWriterPacked) {
  TempFolder folder;
  // One byte past a chunk: the last byte is scrambled from key position 0.
  std::vector<uint8_t> definition = Pattern(4097, 1);
  std::vector<uint8_t> picture = Pattern(5000, 9);
  SkinPackageWriter writer;
  ASSERT_TRUE(writer.AddEntry("SkinResDef.xml", definition));
  ASSERT_TRUE(writer.AddEntry("pics/play.png", picture));
  ASSERT_TRUE(writer.AddEntry("empty.png", {}));
  ASSERT_TRUE(writer.WriteTo(folder.Path("qirvo.bin")));

  SkinPackage package(folder.WidePath("qirvo.bin"));
  EXPECT_EQ(definition, Entry(&package, L"SkinResDef.xml"));
  EXPECT_EQ(picture, Entry(&package, L"pics/play.png"));
  EXPECT_TRUE(Entry(&package, L"empty.png").empty());
  // Names come in character-code order, not in the order added: 'S' sorts before 'e', and 'e'
  // before 'p'.
  EXPECT_EQ((std::vector<std::wstring>{L"SkinResDef.xml", L"empty.png",
                                       L"pics/play.png"}),
            package.GetEntryNames());

  // Reads append to what the caller has.
  std::vector<uint8_t> data = {42};
  ASSERT_TRUE(package.ReadEntry(L"pics/play.png", &data));
  EXPECT_EQ(picture.size() + 1, data.size());
  EXPECT_EQ(42, data[0]);

  // Lookups are exact: another letter case is another name.
  data.clear();
  EXPECT_FALSE(package.ReadEntry(L"skinresdef.xml", &data));
  EXPECT_FALSE(package.ReadEntry(L"PICS/play.png", &data));
  EXPECT_TRUE(data.empty());
}

TEST(SkinPackageTest, StoredBytesFollowTheFormat) {
  std::vector<uint8_t> definition = Pattern(4097, 1);
  std::vector<uint8_t> picture = {0x89, 'P', 'N', 'G'};
  SkinPackageWriter writer;
  writer.AddEntry("SkinResDef.xml", definition);
  writer.AddEntry("a.png", picture);
  std::vector<uint8_t> file = writer.Build();

  // Header, then the definition's record: its length and scrambled data.
  const size_t data_at = 16;
  // The index offset is the size of all that precedes the index: 4125, or 0x101D, so its two low
  // bytes hold it whole.
  EXPECT_EQ(8 + 8 + 4097 + 8 + 4u, file[0] | file[1] << 8);
  EXPECT_EQ(0x01, file[8]);  // 4097 = 0x1001
  EXPECT_EQ(0x10, file[9]);
  EXPECT_EQ(definition[0] ^ 'h', file[data_at]);
  EXPECT_EQ(definition[1] ^ '3', file[data_at + 1]);
  EXPECT_EQ(definition[4095] ^ 'e', file[data_at + 4095]);
  // The second chunk restarts the key.
  EXPECT_EQ(definition[4096] ^ 'h', file[data_at + 4096]);
  // Pictures are stored as they are.
  const size_t picture_at = data_at + 4097 + 8;
  EXPECT_EQ(picture, std::vector<uint8_t>(file.begin() + picture_at,
                                          file.begin() + picture_at + 4));
  // The index: length, name scrambled from key position 0, offset.
  const size_t index_at = picture_at + 4;
  // SkinResDef.xml has 14 characters, so the offset follows at 4 + 14. It is 8 because the first
  // record starts right behind the header.
  EXPECT_EQ(14, file[index_at]);
  EXPECT_EQ('S' ^ 'h', file[index_at + 4]);
  EXPECT_EQ('k' ^ '3', file[index_at + 5]);
  EXPECT_EQ(8, file[index_at + 4 + 14]);
}

TEST(SkinPackageTest, TheLaterOfTwoEqualNamesWins) {
  TempFolder folder;
  SkinPackageWriter writer;
  writer.AddEntry("a.png", {1, 2, 3});
  writer.AddEntry("a.png", {4, 5});
  ASSERT_TRUE(writer.WriteTo(folder.Path("dup.bin")));
  SkinPackage package(folder.WidePath("dup.bin"));
  EXPECT_EQ((std::vector<uint8_t>{4, 5}), Entry(&package, L"a.png"));
  EXPECT_EQ(1u, package.GetEntryNames().size());
}

// Overwrites 8 bytes in place, low byte first. The cast to unsigned gives negative values their
// two's complement bytes: -5 becomes 0xFB and seven times 0xFF.
void SetInt64(std::vector<uint8_t>* bytes, size_t at, int64_t value) {
  for (int i = 0; i < 8; ++i)
    (*bytes)[at + i] =
        static_cast<uint8_t>(static_cast<uint64_t>(value) >> (8 * i));
}

// Damaged packages never overrun, hang or crash; what is intact is kept.
TEST(SkinPackageTest, DamagedPackagesKeepWhatIsIntact) {
  SkinPackageWriter writer;
  writer.AddEntry("a.png", {1, 2, 3});  // record at 8, index at 19
  writer.AddEntry("b.png", {4});        // record at 19
  const std::vector<uint8_t> good = writer.Build();
  // The header takes 8 bytes, a.png's record 8 + 3 and b.png's 8 + 1, so the index starts at 28.
  // Its two records take 4 + 5 + 8 = 17 bytes each: the file has 62 bytes, and the second record
  // starts at index_at + 17.
  const size_t index_at = 8 + 11 + 9;
  ASSERT_EQ(index_at + 2 * (4 + 5 + 8), good.size());

  struct Case {
    const char* what;
    std::vector<uint8_t> bytes;
    std::vector<std::wstring> names;
  };
  std::vector<Case> cases;
  cases.push_back({"intact", good, {L"a.png", L"b.png"}});
  cases.push_back({"empty file", {}, {}});
  cases.push_back({"header cut", {8, 0, 0}, {}});
  {
    std::vector<uint8_t> bytes = good;
    // 59 bytes stay: b.png's name is whole, but only 5 of its 8 offset bytes are left, so the
    // record is dropped.
    bytes.resize(bytes.size() - 3);  // last offset cut
    cases.push_back({"index cut in the last record", bytes, {L"a.png"}});
  }
  {
    std::vector<uint8_t> bytes = good;
    bytes.resize(index_at + 17 + 2);  // second name length cut
    cases.push_back({"index cut in a length", bytes, {L"a.png"}});
  }
  {
    std::vector<uint8_t> bytes = good;
    // 300 is 0x012C, stored low byte first, and lies above the limit of 259.
    bytes[index_at + 17] = 0x2C;  // second name length 300
    bytes[index_at + 17 + 1] = 0x01;
    cases.push_back({"name length past the buffer", bytes, {L"a.png"}});
  }
  {
    std::vector<uint8_t> bytes = good;
    // The top byte holds the sign: the length 5 becomes 0x80000005, which is negative as an int32.
    // A check against the upper limit alone would let it through.
    bytes[index_at + 17 + 3] = 0x80;  // negative name length
    cases.push_back({"negative name length", bytes, {L"a.png"}});
  }
  {
    std::vector<uint8_t> bytes = good;
    SetInt64(&bytes, 0, static_cast<int64_t>(bytes.size()));
    cases.push_back({"index offset at the end", bytes, {}});
  }
  {
    std::vector<uint8_t> bytes = good;
    SetInt64(&bytes, 0, -5);
    cases.push_back({"negative index offset", bytes, {}});
  }

  TempFolder folder;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case reuses p.bin; the package of the pass before is gone by then, as it lives in the
    // loop body.
    ASSERT_TRUE(WriteFileBytes(folder.Path("p.bin"), c.bytes));
    SkinPackage package(folder.WidePath("p.bin"));
    EXPECT_EQ(c.names, package.GetEntryNames());
    if (!c.names.empty()) {
      EXPECT_EQ((std::vector<uint8_t>{1, 2, 3}), Entry(&package, L"a.png"));
    }
  }

  // No file at all.
  SkinPackage missing(folder.WidePath("none.bin"));
  std::vector<uint8_t> data;
  EXPECT_FALSE(missing.ReadEntry(L"a.png", &data));
}

TEST(SkinPackageTest, EntriesRunningPastTheFileAreRefused) {
  SkinPackageWriter writer;
  writer.AddEntry("a.png", {1, 2, 3});
  writer.AddEntry("b.png", {4});
  std::vector<uint8_t> huge = writer.Build();
  // The length sits at the start of a.png's record, right behind the header. With INT64_MAX,
  // offset plus length does not fit in an int64, so a bounds check built on that sum would
  // overflow.
  SetInt64(&huge, 8, INT64_MAX);  // a.png's length
  std::vector<uint8_t> outside = writer.Build();
  // The file's last 8 bytes are the offset in the last index record, b.png's; 1 << 20 is far past
  // the 62-byte file.
  SetInt64(&outside, outside.size() - 8, 1 << 20);  // b.png's offset

  TempFolder folder;
  for (const auto& bytes : {huge, outside}) {
    ASSERT_TRUE(WriteFileBytes(folder.Path("p.bin"), bytes));
    SkinPackage package(folder.WidePath("p.bin"));
    std::vector<uint8_t> data = {7};
    // Comparing the bytes tells which package this pass holds, and so which entry is the damaged
    // one.
    EXPECT_FALSE(package.ReadEntry(bytes == huge ? L"a.png" : L"b.png", &data));
    EXPECT_EQ((std::vector<uint8_t>{7}), data);
  }
}

// The tool packs a folder the reader gives back file by file.
TEST(SkinPackToolTest, PacksAFolderTheReaderGivesBack) {
  TempFolder folder;
  const std::string skin = folder.Path("skin");
  ASSERT_EQ(0, system(("mkdir -p '" + skin + "/btn'").c_str()));
  // A UTF-16LE definition is stored as UTF-8 behind its mark.
  const std::vector<uint8_t> utf16 = {0xFF, 0xFE, '<', 0, 'a',  0,
                                      '/',  0,    '>', 0, 0x2D, 0x4E};
  ASSERT_TRUE(WriteFileBytes(skin + "/SkinResDef.xml", utf16));
  const std::vector<uint8_t> play = Pattern(9000, 3);
  ASSERT_TRUE(WriteFileBytes(skin + "/btn/play.png", play));
  ASSERT_TRUE(WriteFileBytes(skin + "/主背景.png", std::vector<uint8_t>{1}));
  ASSERT_TRUE(WriteFileBytes(skin + "/zero.png", std::vector<uint8_t>()));

  const std::string tool = std::string(QIRVO_BINARY_DIR) + "/bin/skin_pack";
  const std::string out = folder.Path("qirvo.bin");
  ASSERT_EQ(0, system(("'" + tool + "' '" + skin + "' '" + out + "'").c_str()));

  SkinPackage package(test_support::Wide(out));
  EXPECT_EQ((std::vector<std::wstring>{L"SkinResDef.xml", L"btn/play.png",
                                       L"zero.png", L"主背景.png"}),
            package.GetEntryNames());
  // 0x2D 0x4E is U+4E2D, which takes three bytes in UTF-8: 0xE4 0xB8 0xAD. The two-byte mark gives
  // way to the three-byte one.
  EXPECT_EQ((std::vector<uint8_t>{0xEF, 0xBB, 0xBF, '<', 'a', '/', '>', 0xE4,
                                  0xB8, 0xAD}),
            Entry(&package, L"SkinResDef.xml"));
  EXPECT_EQ(play, Entry(&package, L"btn/play.png"));
  EXPECT_EQ(std::vector<uint8_t>{1}, Entry(&package, L"主背景.png"));
  EXPECT_TRUE(Entry(&package, L"zero.png").empty());

  // A missing folder is an error, not an empty package.
  EXPECT_NE(0, system(("'" + tool + "' '" + folder.Path("none") + "' '" +
                       folder.Path("x.bin") + "' 2>/dev/null")
                          .c_str()));
  EXPECT_TRUE(ReadFileBytes(folder.Path("x.bin")).empty());
}

}  // namespace
}  // namespace velk_ui
