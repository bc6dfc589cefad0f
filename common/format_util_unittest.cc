/*
 * Compares each formatter with tables of expected texts, chosen mostly around the points where the
 * unit, the sign or the digit count changes. The day count runs under a time zone set for the test
 * and put back afterwards. GUIDs differ from call to call, so they are checked by shape and by two
 * calls giving different texts.
 */
#include "common/format_util.h"

#include <limits.h>
#include <stdlib.h>
#include <time.h>

#include <regex>
#include <string>

#include "gtest/gtest.h"

namespace {

TEST(FormatUtilTest, FileSizes) {
  // 1022976 is 999 * 1024, the largest size shown in KB. 1024000 and 1048576000 are exactly 1000
  // KB and 1000 MB, where the next unit takes over, and 1000 / 1024 prints as 0.98.
  const struct {
    int64_t bytes;
    const wchar_t* text;
  } cases[] = {
      {0, L"0KB"},
      {1, L"1KB"},
      {1024, L"1KB"},
      {1025, L"2KB"},
      {1022976, L"999KB"},
      {1024000, L"0.98M"},
      {1048576000, L"0.98G"},
      {5LL * 1073741824, L"5.00G"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(c.text, FormatFileSize(c.bytes)) << c.bytes;
}

TEST(FormatUtilTest, TimeTexts) {
  const struct {
    int seconds;
    const wchar_t* text;
  } seconds[] = {{0, L"00:00"},
                 {59, L"00:59"},
                 {61, L"01:01"},
                 {-61, L"-01:01"},
                 {6000, L"100:00"}};
  for (const auto& c : seconds)
    EXPECT_EQ(c.text, SecondsToTimeText(c.seconds)) << c.seconds;
  EXPECT_EQ(L"00:01", MillisecondsToTimeText(1999));
  // Division truncates toward zero: -500 ms becomes 0 seconds and loses its sign, -61999 ms
  // becomes -61.
  EXPECT_EQ(L"00:00", MillisecondsToTimeText(-500));
  EXPECT_EQ(L"-01:01", MillisecondsToTimeText(-61999));
}

TEST(FormatUtilTest, DaysBetweenCountsLocalCalendarDays) {
  const char* old = getenv("TZ");
  // The text is copied because setenv may invalidate what getenv returned; later |old| is only
  // tested for null.
  std::string saved = old ? old : "";
  setenv("TZ", "Asia/Shanghai", 1);
  // localtime_r need not look at TZ again by itself, so each change of the variable is followed by
  // tzset.
  tzset();
  // 2024-03-01 23:59 and 2024-03-02 00:01 local (UTC+8).
  const int64_t late = 1709308740;
  // Two minutes count as one day because they cross local midnight.
  EXPECT_EQ(1, DaysBetween(late, late + 120));
  EXPECT_EQ(-1, DaysBetween(late + 120, late));
  EXPECT_EQ(0, DaysBetween(late - 3600, late));
  // 2024-02-28 12:00 to 2024-03-01 12:00 local: across the leap day.
  EXPECT_EQ(2, DaysBetween(1709092800, 1709092800 + 2 * 86400));
  if (old)
    setenv("TZ", saved.c_str(), 1);
  else
    unsetenv("TZ");
  tzset();
}

VS_FIXEDFILEINFO Version(int major, int minor, int build, int revision) {
  VS_FIXEDFILEINFO info = {};
  // The high word holds the first part of each pair: 2.1 is stored as 0x00020001.
  info.dwFileVersionMS = static_cast<DWORD>(major << 16 | minor);
  info.dwFileVersionLS = static_cast<DWORD>(build << 16 | revision);
  return info;
}

TEST(FormatUtilTest, VersionNumbers) {
  int revision = 0;
  EXPECT_EQ(2105, VersionToNumber(Version(2, 1, 5, 7), &revision));
  EXPECT_EQ(7, revision);
  EXPECT_EQ(1012, VersionToNumber(Version(1, 0, 12, 0)));
  EXPECT_EQ(L"2.1.5", VersionNumberToText(2105));
  EXPECT_EQ(L"2.1.5.7", VersionNumberToText(2105, 7));
  EXPECT_EQ(L"1.0.12", VersionNumberToText(1012));
  // Wider parts widen the digit string: the number is the digits read back.
  const struct {
    int major, minor, build, number;
  } digits[] = {
      {11, 2, 3, 11203}, {1, 12, 3, 11203}, {1, 9, 100, 19100},
      {0, 0, 7, 7},      {3, 0, 0, 3000},   {65535, 65535, 65535, INT_MAX},
  };
  // 11.2.3 and 1.12.3 meet in the same number, and the largest parts give 655356553565535, which
  // is cut to INT_MAX.
  for (const auto& c : digits) {
    EXPECT_EQ(c.number, VersionToNumber(Version(c.major, c.minor, c.build, 0)))
        << c.major << "." << c.minor << "." << c.build;
  }
}

TEST(FormatUtilTest, GuidAndHexTexts) {
  std::wstring guid = CreateGuidString();
  EXPECT_TRUE(std::regex_match(
      guid, std::wregex(L"[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-"
                        L"[0-9A-F]{12}")))
      << guid;
  EXPECT_NE(guid, CreateGuidString());
  const unsigned char bytes[] = {0x00, 0x7F, 0xA5, 0xFF};
  EXPECT_EQ("007FA5FF", BytesToHexUpper(bytes, sizeof(bytes)));
}

}  // namespace
