// Code pages, the UTF-16LE helpers, the environment and debug output.

#include <stdlib.h>
#include <string.h>

#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "platform/kernel.h"

namespace {

// "你好世界" in GBK.
const char kGbkNiHao[] = "\xC4\xE3\xBA\xC3\xCA\xC0\xBD\xE7";
// The same text as four code points, one wchar_t each.
const wchar_t kNiHao[] = L"\u4F60\u597D\u4E16\u754C";

// Converts in two calls: the first has no buffer and returns the size, the second fills a string
// of exactly that size. The length is explicit, so no terminator is counted. A first call that
// returns 0 gives an empty string, which is also how empty input comes out.
std::wstring ToWide(UINT page, const std::string& bytes, DWORD flags = 0) {
  int n = MultiByteToWideChar(page, flags, bytes.data(),
                              static_cast<int>(bytes.size()), nullptr, 0);
  std::wstring out(static_cast<size_t>(n), L'\0');
  if (n > 0)
    MultiByteToWideChar(page, flags, bytes.data(),
                        static_cast<int>(bytes.size()), &out[0], n);
  return out;
}

// The reverse of ToWide, with the same two calls. Both calls get the flag pointer, so the caller
// sees the flag as the last call left it.
std::string ToBytes(UINT page,
                    const std::wstring& text,
                    BOOL* used = nullptr,
                    const char* default_char = nullptr) {
  int n =
      WideCharToMultiByte(page, 0, text.data(), static_cast<int>(text.size()),
                          nullptr, 0, default_char, used);
  std::string out(static_cast<size_t>(n), '\0');
  if (n > 0)
    WideCharToMultiByte(page, 0, text.data(), static_cast<int>(text.size()),
                        &out[0], n, default_char, used);
  return out;
}

TEST(CodePageTest, AnsiCodePageIs936) {
  EXPECT_EQ(GetACP(), 936u);
  EXPECT_EQ(ToWide(CP_ACP, kGbkNiHao), kNiHao);
  EXPECT_TRUE(IsDBCSLeadByte(0xC4));
  EXPECT_FALSE(IsDBCSLeadByte('A'));
  // 0x80 is a whole character in this page, the euro sign, so it leads nothing.
  EXPECT_FALSE(IsDBCSLeadByte(0x80));
}

TEST(CodePageTest, GbkRoundTrips) {
  // Mixes ASCII, Chinese, full-width forms, the one-byte euro sign and an empty string.
  const std::wstring texts[] = {
      kNiHao,    L"Qirvo 音乐播放器 v1.0", L"歌词：《月亮代表我的心》", L"",
      L"\u20AC", L"ＡＢＣ１２３"};
  for (const auto& text : texts) {
    std::string gbk = ToBytes(936, text);
    EXPECT_EQ(ToWide(936, gbk), text);
  }
  EXPECT_EQ(ToBytes(936, kNiHao), std::string(kGbkNiHao));
  EXPECT_EQ(ToBytes(936, L"\u20AC"), "\x80");
}

TEST(CodePageTest, Utf8RoundTrips) {
  // One character of each UTF-8 length, from one to four bytes: ten bytes in all.
  std::wstring text = L"A\u00E9\u4F60\U0001F600";
  std::string utf8 = ToBytes(CP_UTF8, text);
  EXPECT_EQ(utf8, "A\xC3\xA9\xE4\xBD\xA0\xF0\x9F\x98\x80");
  EXPECT_EQ(ToWide(CP_UTF8, utf8), text);
}

TEST(CodePageTest, DocumentedSizing) {
  // -1: through the terminator, which is counted.
  EXPECT_EQ(MultiByteToWideChar(936, 0, kGbkNiHao, -1, nullptr, 0), 5);
  // Eight units leave room to spare for the four characters and their terminator.
  wchar_t buffer[8];
  EXPECT_EQ(MultiByteToWideChar(936, 0, kGbkNiHao, -1, buffer, 8), 5);
  EXPECT_EQ(std::wstring(buffer), kNiHao);
  // Too small: nothing, ERROR_INSUFFICIENT_BUFFER.
  SetLastError(0);
  // Four units would hold the characters but not the terminator, so the call fails.
  EXPECT_EQ(MultiByteToWideChar(936, 0, kGbkNiHao, -1, buffer, 4), 0);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
  // Explicit length: no terminator.
  EXPECT_EQ(MultiByteToWideChar(936, 0, kGbkNiHao, 4, buffer, 8), 2);
  // Four characters of two bytes each and the terminator make 9.
  EXPECT_EQ(
      WideCharToMultiByte(936, 0, kNiHao, -1, nullptr, 0, nullptr, nullptr), 9);
  char bytes[16];
  EXPECT_EQ(
      WideCharToMultiByte(936, 0, kNiHao, -1, bytes, 16, nullptr, nullptr), 9);
  EXPECT_STREQ(bytes, kGbkNiHao);
  // One byte short of the 9 needed.
  EXPECT_EQ(WideCharToMultiByte(936, 0, kNiHao, -1, bytes, 8, nullptr, nullptr),
            0);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
  // With -1 an empty string is still valid input: its terminator alone is converted.
  EXPECT_EQ(
      WideCharToMultiByte(CP_UTF8, 0, L"", -1, bytes, 16, nullptr, nullptr), 1);
  // Bad arguments.
  EXPECT_EQ(MultiByteToWideChar(936, 0, kGbkNiHao, 0, buffer, 8), 0);
  // An explicit length of 0 is an error, not an empty conversion.
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
  EXPECT_EQ(MultiByteToWideChar(936, 0, nullptr, 3, buffer, 8), 0);
  EXPECT_EQ(MultiByteToWideChar(12345, 0, "a", 1, buffer, 8), 0);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
  // The page is valid here but the flag is not allowed with it, hence a different error code.
  EXPECT_EQ(MultiByteToWideChar(CP_UTF8, MB_PRECOMPOSED, "a", 1, buffer, 8), 0);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_FLAGS));
}

TEST(CodePageTest, InvalidGbkBytes) {
  // A lead byte followed by a byte that cannot trail it, and 0xFF.
  const std::string bad = std::string("A\x81\x20", 3) + "\xFF" + kGbkNiHao;
  // Clears the code left by earlier calls, so the check below can only see this call's error.
  SetLastError(0);
  EXPECT_EQ(MultiByteToWideChar(936, MB_ERR_INVALID_CHARS, bad.data(),
                                static_cast<int>(bad.size()), nullptr, 0),
            0);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NO_UNICODE_TRANSLATION));
  // Without the flag a bad byte becomes U+30FB. The 0x20 after 0x81 is not swallowed with it: 41
  // 81 20 FF gives A, U+30FB, a space, U+30FB.
  EXPECT_EQ(ToWide(936, bad), std::wstring(L"A\u30FB \u30FB") + kNiHao);
  // A lone lead byte at the end.
  EXPECT_EQ(ToWide(936, "\xC4"), L"\u30FB");
}

TEST(CodePageTest, InvalidUtf8Bytes) {
  // Three errors: C3 is cut off by '(', E4 BD is cut off by F0, and FF can start nothing.
  const std::string bad = "a\xC3(b\xE4\xBD\xF0\x9F\x98\x80\xFFz";
  SetLastError(0);
  EXPECT_EQ(MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, bad.data(),
                                static_cast<int>(bad.size()), nullptr, 0),
            0);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NO_UNICODE_TRANSLATION));
  // E4 BD is a valid beginning, so its two bytes share one U+FFFD, and the four-byte character
  // after it is still decoded.
  EXPECT_EQ(ToWide(CP_UTF8, bad), L"a\uFFFD(b\uFFFD\U0001F600\uFFFDz");
  // Encoded surrogates and overlong forms are invalid too.
  EXPECT_EQ(ToWide(CP_UTF8, "\xED\xA0\x80"), L"\uFFFD\uFFFD\uFFFD");
  // C0 starts no sequence and AF cannot stand alone, so each gets its own replacement.
  EXPECT_EQ(ToWide(CP_UTF8, "\xC0\xAF"), L"\uFFFD\uFFFD");
}

TEST(CodePageTest, UnmappableCharactersUseTheDefaultCharacter) {
  BOOL used = FALSE;
  std::wstring text =
      std::wstring(L"\u4F60") + L"\u0E01" + L"x";  // Thai KO KAI: not in GBK
  // Without a default character from the caller, '?' is used.
  EXPECT_EQ(ToBytes(936, text, &used), "\xC4\xE3?x");
  EXPECT_TRUE(used);
  EXPECT_EQ(ToBytes(936, text, &used, "*"), "\xC4\xE3*x");
  // The flag is still TRUE from the calls above, so this also shows that a conversion without loss
  // resets it.
  EXPECT_EQ(ToBytes(936, kNiHao, &used), kGbkNiHao);
  EXPECT_FALSE(used);
  // UTF-8 takes neither a default character nor the flag pointer.
  char bytes[8];
  SetLastError(0);
  // The text itself would convert; the non-null flag pointer alone makes the call fail.
  EXPECT_EQ(WideCharToMultiByte(CP_UTF8, 0, L"a", 1, bytes, 8, nullptr, &used),
            0);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
  EXPECT_EQ(WideCharToMultiByte(CP_UTF8, 0, L"a", 1, bytes, 8, "?", nullptr),
            0);
  // A lone surrogate value becomes U+FFFD, or fails with WC_ERR_INVALID_CHARS.
  const wchar_t lone[] = {L'a', static_cast<wchar_t>(0xD800), L'b'};
  // One byte for a, three for U+FFFD and one for b.
  EXPECT_EQ(
      WideCharToMultiByte(CP_UTF8, 0, lone, 3, bytes, 8, nullptr, nullptr), 5);
  // The literal is split because b is a hex digit and would otherwise be read as part of the \xBD
  // escape.
  EXPECT_EQ(std::string(bytes, 5),
            "a\xEF\xBF\xBD"
            "b");
  EXPECT_EQ(WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, lone, 3, bytes,
                                8, nullptr, nullptr),
            0);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NO_UNICODE_TRANSLATION));
}

TEST(CodePageTest, SingleBytePages) {
  // In this page each of these bytes stands for the code point of the same value, unlike 0x80 in
  // page 1252 below.
  EXPECT_EQ(ToWide(28591, "\xE9\xFF"), L"\u00E9\u00FF");
  EXPECT_EQ(ToWide(1252, "\x80\xE9"), L"\u20AC\u00E9");
  BOOL used = FALSE;
  // Page 20127 is 7-bit ASCII, so the accented letter falls back to '?'.
  EXPECT_EQ(ToBytes(20127, L"a\u00E9", &used), "a?");
  EXPECT_TRUE(used);
}

// --- UTF-16LE ----------------------------------------------------------------

TEST(Utf16Test, EncodedBytes) {
  const wchar_t text[] = L"A\u4E2D\U0001F600";
  // U+1F600 less 0x10000 is 0xF600. Its top ten bits, 0x3D, give D83D and its low ten, 0x200, give
  // DE00, each stored low byte first.
  const BYTE expected[] = {0x41, 0x00, 0x2D, 0x4E, 0x3D, 0xD8, 0x00, 0xDE};
  // The result counts bytes, not characters: 2 + 2 + 4.
  EXPECT_EQ(PlatformWideToUtf16LE(text, 3, nullptr, 0), 8);
  BYTE out[16];
  ASSERT_EQ(PlatformWideToUtf16LE(text, 3, out, sizeof(out)), 8);
  EXPECT_EQ(memcmp(out, expected, 8), 0);
  // -1: the terminator too.
  EXPECT_EQ(PlatformWideToUtf16LE(text, -1, out, sizeof(out)), 10);
  // The terminator is a full 16-bit unit, hence two zero bytes and a total of 10.
  EXPECT_EQ(out[8], 0);
  EXPECT_EQ(out[9], 0);
  SetLastError(0);
  // One byte short of 8.
  EXPECT_EQ(PlatformWideToUtf16LE(text, 3, out, 7), 0);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
  // This length counts 16-bit units: 1 + 1 + 2 for the pair, and 1 for the terminator.
  EXPECT_EQ(PlatformUtf16Length(text, -1), 5);
  EXPECT_EQ(PlatformUtf16Length(L"abc", 3), 3);
  // Values that UTF-16 cannot carry become U+FFFD.
  const wchar_t bad[] = {static_cast<wchar_t>(0xDC00),
                         static_cast<wchar_t>(0x110000)};
  // Each bad value becomes one unit, so two values take 4 bytes.
  ASSERT_EQ(PlatformWideToUtf16LE(bad, 2, out, sizeof(out)), 4);
  const BYTE fffd[] = {0xFD, 0xFF, 0xFD, 0xFF};
  EXPECT_EQ(memcmp(out, fffd, 4), 0);
}

TEST(Utf16Test, DecodedText) {
  // Three characters, a zero unit, and a B that only a read past the terminator would reach.
  const BYTE bytes[] = {0x41, 0x00, 0x2D, 0x4E, 0x3D, 0xD8,
                        0x00, 0xDE, 0x00, 0x00, 0x42, 0x00};
  wchar_t out[8];
  // Eight bytes are four units, but the surrogate pair joins into one wide character.
  EXPECT_EQ(PlatformUtf16LEToWide(bytes, 8, nullptr, 0), 3);
  ASSERT_EQ(PlatformUtf16LEToWide(bytes, 8, out, 8), 3);
  EXPECT_EQ(std::wstring(out, 3), L"A\u4E2D\U0001F600");
  // -1 stops at the first zero unit, which is counted.
  EXPECT_EQ(PlatformUtf16LEToWide(bytes, -1, out, 8), 4);
  EXPECT_EQ(out[3], L'\0');
  // An odd final byte is ignored; unpaired surrogates become U+FFFD.
  const BYTE odd[] = {0x41, 0x00, 0x00, 0xD8, 0x42, 0x00, 0x00, 0xDC, 0x43};
  // D800 is followed by 0x42, which is no low surrogate: only D800 is replaced and the B is kept.
  // The final 0x43 is the odd byte.
  ASSERT_EQ(PlatformUtf16LEToWide(odd, 9, out, 8), 4);
  EXPECT_EQ(std::wstring(out, 4), L"A\uFFFDB\uFFFD");
  // Three characters do not fit in two, and no part count is returned.
  EXPECT_EQ(PlatformUtf16LEToWide(bytes, 8, out, 2), 0);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
}

TEST(Utf16Test, StringHelpers) {
  std::wstring text = L"歌词 \U0001F3B5";
  std::string bytes = PlatformWideToUtf16LEString(text);
  // The explicit length of 10 is needed because the space encodes as 20 00, and that zero would
  // end the literal early.
  EXPECT_EQ(bytes, std::string("\x4C\x6B\xCD\x8B\x20\x00\x3C\xD8\xB5\xDF", 10));
  EXPECT_EQ(PlatformUtf16LEToWideString(bytes.data(), bytes.size()), text);
  // Unlike the code page calls, an empty input here is simply an empty result.
  EXPECT_EQ(PlatformWideToUtf16LEString(L""), "");
  EXPECT_EQ(PlatformUtf16LEToWideString("", 0), L"");
}

// --- Environment and debug output --------------------------------------------

TEST(EnvironmentTest, GetWithDocumentedSizing) {
  setenv("QIRVO_TEST_VAR", "h\xC3\xA9llo", 1);  // UTF-8 in the environment
  // The size needed includes the terminator: five characters and 1.
  EXPECT_EQ(GetEnvironmentVariableW(L"QIRVO_TEST_VAR", nullptr, 0), 6u);
  wchar_t buffer[16];
  EXPECT_EQ(GetEnvironmentVariableW(L"QIRVO_TEST_VAR", buffer, 5),
            6u);  // no room for the 0
  // On success the terminator is not counted, so a result below the buffer size means that the
  // value was stored.
  EXPECT_EQ(GetEnvironmentVariableW(L"QIRVO_TEST_VAR", buffer, 16), 5u);
  EXPECT_EQ(std::wstring(buffer), L"h\u00E9llo");
  SetLastError(0);
  EXPECT_EQ(GetEnvironmentVariableW(L"QIRVO_NO_SUCH_VAR", buffer, 16), 0u);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ENVVAR_NOT_FOUND));
  char narrow[16];
  // The narrow form counts GBK bytes, again without the terminator.
  EXPECT_EQ(GetEnvironmentVariableA("QIRVO_TEST_VAR", narrow, 16),
            6u);  // é is 2 bytes in GBK
  EXPECT_STREQ(narrow, "h\xA8\xA6llo");
  EXPECT_TRUE(SetEnvironmentVariableW(L"QIRVO_TEST_VAR", L"\u4F60"));
  // Read back with getenv to show that the variable reaches the C environment as UTF-8.
  EXPECT_STREQ(getenv("QIRVO_TEST_VAR"), "\xE4\xBD\xA0");
  // A null value removes the variable rather than making it empty.
  EXPECT_TRUE(SetEnvironmentVariableW(L"QIRVO_TEST_VAR", nullptr));
  EXPECT_EQ(getenv("QIRVO_TEST_VAR"), nullptr);
}

TEST(EnvironmentTest, Expand) {
  setenv("QIRVO_TEST_DIR", "/home/q", 1);
  wchar_t out[64];
  // An unknown name keeps its percent signs, and a lone percent sign is copied as it is.
  DWORD n = ExpandEnvironmentStringsW(L"%QIRVO_TEST_DIR%\\a %NOPE_QIRVO% 100%",
                                      out, 64);
  EXPECT_EQ(std::wstring(out), L"/home/q\\a %NOPE_QIRVO% 100%");
  EXPECT_EQ(n, wcslen(out) + 1);
  // The seven characters of /home/q and the terminator.
  EXPECT_EQ(ExpandEnvironmentStringsW(L"%QIRVO_TEST_DIR%", nullptr, 0), 8u);
  unsetenv("QIRVO_TEST_DIR");
}

// Collects what the sink receives; a global, because Sink is a plain function with no context
// argument.
std::wstring g_debug_text;
void Sink(LPCWSTR text) {
  g_debug_text += text;
}

TEST(DebugOutputTest, GoesToTheSink) {
  g_debug_text.clear();
  PlatformSetDebugOutputSink(Sink);
  OutputDebugStringW(L"wide \u4F60\n");
  // The narrow text is GBK and reaches the sink already widened, as C4 E3 becomes U+4F60.
  OutputDebugStringA("ansi \xC4\xE3");
  // Removes the sink, so the next line must not be added to the collected text.
  PlatformSetDebugOutputSink(nullptr);
  OutputDebugStringW(L"not seen");
  EXPECT_EQ(g_debug_text, L"wide \u4F60\nansi \u4F60");
  EXPECT_FALSE(IsDebuggerPresent());
}

}  // namespace
