/*
 * Compares the formatter's public functions with literal results, covering text of both widths,
 * numbers, refused formats and large results. Refusal is checked by appending to a string with
 * known content, since an empty return value could also be a valid result. The tests share no
 * state and can run in any order.
 */
#include "base/stringprintf.h"

#include "gtest/gtest.h"
#include "platform/types.h"

namespace base {
namespace {

TEST(StringPrintfTest, WideFormatsTakeWideText) {
  // "%s" in a wide format is wide text; "%S" and "%hs" are narrow.
  EXPECT_EQ(L"song \x6B4C", StringPrintf(L"%s %s", L"song", L"\x6B4C"));
  // Narrow arguments are read as UTF-8: the bytes C3 A9 become the one character U+00E9.
  EXPECT_EQ(L"a-\x00E9", StringPrintf(L"%S-%hs", "a", "\xC3\xA9"));
  EXPECT_EQ(L"x\x6B4C", StringPrintf(L"%c%c", L'x', L'\x6B4C'));
  // Width is a minimum that pads, precision a maximum that cuts.
  EXPECT_EQ(L"[  ab][ab  ][a]",
            StringPrintf(L"[%4s][%-4s][%.1s]", L"ab", L"ab", L"ab"));
  EXPECT_EQ(L"(null)",
            StringPrintf(L"%s", static_cast<const wchar_t*>(nullptr)));
}

TEST(StringPrintfTest, NarrowFormatsTakeNarrowText) {
  EXPECT_EQ("a b", StringPrintf("%s %s", "a", "b"));
  EXPECT_EQ("\xE6\xAD\x8C|\xE6\xAD\x8C",
            StringPrintf("%ls|%S", L"\x6B4C", L"\x6B4C"));
  // A precision never cuts a UTF-8 sequence in two.
  EXPECT_EQ("a", StringPrintf("%.2ls", L"a\x6B4C"));
}

TEST(StringPrintfTest, Numbers) {
  LONG negative = -5;
  // With all 32 bits set, a signed reading would print -1 instead.
  DWORD big = 0xFFFFFFFFu;
  EXPECT_EQ(L"-5 4294967295 ffffffff",
            StringPrintf(L"%ld %lu %lx", negative, big, big));
  EXPECT_EQ(L"-9223372036854775807 9223372036854775807",
            StringPrintf(L"%I64d %lld", INT64_C(-9223372036854775807),
                         INT64_C(9223372036854775807)));
  size_t size = 1234567;
  EXPECT_EQ("1234567 1234567", StringPrintf("%Iu %zu", size, size));
  EXPECT_EQ(L"1102", StringPrintf(L"%d%01d%02d", 1, 1, 2));
  EXPECT_EQ(L"007|7  |+7|0x1f|1F|17",
            StringPrintf(L"%03d|%-3d|%+d|%#x|%X|%o", 7, 7, 7, 31, 31, 15));
  EXPECT_EQ(L"3.14 2.50e+00 0.5",
            StringPrintf(L"%.2f %.2e %g", 3.14159, 2.5, 0.5));
  // The '*' takes 5 from the arguments first, then the conversion takes 42.
  EXPECT_EQ(L"[   42]", StringPrintf(L"[%*d]", 5, 42));
  EXPECT_EQ(L"100%", StringPrintf(L"%d%%", 100));
  EXPECT_EQ(-1, static_cast<short>(0xFFFF));
  EXPECT_EQ("-1 65535", StringPrintf("%hd %hu", 0xFFFF, 0xFFFF));
  std::string pointer = StringPrintf("%p", reinterpret_cast<void*>(0xABC));
  // ABC fills three of the 2 * sizeof(void*) digits; with 8-byte pointers 13 zeros come before it.
  EXPECT_EQ(std::string(2 * sizeof(void*) - 3, '0') + "ABC", pointer);
}

TEST(StringPrintfTest, RefusedFormatsAppendNothing) {
  int count = 0;
  std::string out = "keep";
  // The "1" already formatted is dropped along with the refused "%n", and |count| shows that
  // nothing was written through the pointer.
  StringAppendF(&out, "%d%n", 1, &count);
  EXPECT_EQ("keep", out);
  EXPECT_EQ(0, count);
  StringAppendF(&out, "%y");
  // The format ends right after its '%', so there is no conversion letter.
  StringAppendF(&out, "%");
  EXPECT_EQ("keep", out);
}

TEST(StringPrintfTest, BufferSizes) {
  // 1023 bytes fit the first buffer; 1024 and more take the sized path.
  for (size_t length : {1023u, 1024u, 5000u}) {
    std::string text(length, 'x');
    EXPECT_EQ(text, StringPrintf("%s", text.c_str()));
    std::wstring wide(length, L'y');
    EXPECT_EQ(wide, StringPrintf(L"%s", wide.c_str()));
  }
  // Results of 32 MiB or more are refused.
  std::string huge(32 * 1024 * 1024, 'z');
  std::string out = "before";
  // Exactly 33554432 units, the smallest result that is refused.
  StringAppendF(&out, "%s", huge.c_str());
  EXPECT_EQ("before", out);

  std::wstring appended = L"a";
  StringAppendF(&appended, L"%d", 2);
  EXPECT_EQ(L"a2", appended);
  // Replaces the earlier "a2" instead of adding to it.
  EXPECT_EQ(L"3", SStringPrintf(&appended, L"%d", 3));
}

}  // namespace
}  // namespace base
