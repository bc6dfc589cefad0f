/*
 * Compares the hand-written matchers with std::wregex on random lines, then runs the header and
 * time matchers alone on one very long line. In the random test each line goes through all three
 * patterns and their matchers, and both the verdict and the captured parts must agree. Pieces are
 * flattened into one string per side, so a single comparison covers their number, order, durations
 * and texts.
 */
#include "core/lyric/lyric_patterns.h"

#include <random>
#include <regex>
#include <string>
#include <vector>

#include "gtest/gtest.h"

namespace qirvo {
namespace {

// The lyric format's own definition, as regular expressions.
const wchar_t kHeaderPattern[] =
    L".*\\[((id)|(al)|(ar)|(ti)|(by)|(hash)|(total)|(sign)|(offset)|(album)):"
    L"(.*)\\][\\r\\n]*$";
// Groups 3 to 5 lie inside the repeated tag group, so they hold the numbers of the last tag, the
// same one MatchLyricTime reports. Group 6 is the text.
const wchar_t kTimePattern[] =
    L"^((\\[(\\d{1,3}):(\\d{1,2})\\.(\\d{1,3})\\])+)(.*)[\\r\\n]*$";
const wchar_t kPiecePattern[] = L"\\<(\\d+?)\\>([^<]*)";

// Serves the failure trace only: carriage returns become visible, and wider characters are cut to
// a char.
std::string Narrow(const std::wstring& text) {
  std::string out;
  for (wchar_t c : text)
    out += c == L'\r' ? std::string("\\r") : std::string(1, char(c));
  return out;
}

// Returns as soon as the limit is passed, so the 64-bit value cannot overflow however many digits
// there are.
int32_t ClampedNumber(const std::wstring& digits) {
  int64_t value = 0;
  for (wchar_t c : digits) {
    value = value * 10 + (c - L'0');
    if (value > INT32_MAX)
      return INT32_MAX;
  }
  return static_cast<int32_t>(value);
}

// Random short lines over the characters the patterns care about, compared
// with what the regular expressions say.
TEST(LyricPatternsTest, AgreeWithTheFormatsRegularExpressions) {
  const std::wregex header(kHeaderPattern,
                           std::regex::ECMAScript | std::regex::icase);
  const std::wregex time(kTimePattern,
                         std::regex::ECMAScript | std::regex::icase);
  const std::wregex piece(kPiecePattern, std::regex::ECMAScript);
  // Whole tags and keys make real matches frequent, while the single characters produce near
  // misses such as an unclosed tag. The mixed-case keys exercise the case folding.
  const std::vector<std::wstring> atoms = {
      L"[",          L"]",    L":",     L".",     L"0",  L"1",
      L"9",          L"12",   L"<",     L">",     L"\r", L"x",
      L" ",          L"ti",   L"AR",    L"album", L"al", L"Offset",
      L"[00:01.00]", L"[ti:", L"<300>", L"\u6b4c"};
  // The fixed seed gives the same lines on each run, so a failure can be repeated.
  std::mt19937 random(20261212);
  for (int round = 0; round < 20000; ++round) {
    std::wstring line;
    // Zero to nine atoms, so the empty line is covered too.
    const int count = random() % 10;
    for (int i = 0; i < count; ++i)
      line += atoms[random() % atoms.size()];
    SCOPED_TRACE(Narrow(line));

    std::wsmatch match;
    std::wstring key, value;
    const bool is_header = std::regex_match(line, match, header);
    // Stops the test on a disagreement, since the captures below mean nothing unless both sides
    // matched.
    ASSERT_EQ(is_header, MatchLyricHeader(line, &key, &value));
    if (is_header) {
      std::wstring expected_key = match[1].str();
      for (wchar_t& c : expected_key)
        c = towlower(c);
      EXPECT_EQ(expected_key, key);
      // Group 1 is the whole key and groups 2 to 11 are its ten alternatives, which leaves 12 for
      // the value. Adding a key to the pattern shifts this number.
      EXPECT_EQ(match[12].str(), value);
    }

    LyricTimeTag tag;
    std::wstring text;
    const bool is_time = std::regex_search(line, match, time);
    ASSERT_EQ(is_time, MatchLyricTime(line, &tag, &text));
    if (is_time) {
      EXPECT_EQ(std::stoi(match[3].str()), tag.minutes);
      EXPECT_EQ(std::stoi(match[4].str()), tag.seconds);
      EXPECT_EQ(std::stoi(match[5].str()), tag.fraction);
      EXPECT_EQ(match[6].str(), text);
    }

    std::wstring expected_pieces;
    for (std::wsregex_iterator it(line.begin(), line.end(), piece), end;
         it != end; ++it) {
      // "<300>x" becomes "300|x/" on both sides.
      expected_pieces += std::to_wstring(ClampedNumber((*it)[1].str())) + L"|" +
                         (*it)[2].str() + L"/";
    }
    std::wstring pieces;
    ForEachTrcPiece(line, [&pieces](int32_t duration, std::wstring found) {
      pieces += std::to_wstring(duration) + L"|" + found + L"/";
    });
    EXPECT_EQ(expected_pieces, pieces);
  }
}

TEST(LyricPatternsTest, LongLinesDoNotExhaustTheStack) {
  // A hostile file of one 100 KiB line: a recursive regex engine dies here.
  std::wstring line = L"[00:01.00]" + std::wstring(51200, L'a') + L"[ti:x]";
  std::wstring key, value, text;
  LyricTimeTag tag;
  EXPECT_TRUE(MatchLyricHeader(line, &key, &value));
  EXPECT_EQ(L"ti", key);
  EXPECT_TRUE(MatchLyricTime(line, &tag, &text));
  // The 51200 letters plus the six characters of "[ti:x]", which the time matcher keeps as
  // ordinary text.
  EXPECT_EQ(51206u, text.size());
}

}  // namespace
}  // namespace qirvo
