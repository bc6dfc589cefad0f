/*
 * Checks the string helpers on fixed inputs: trimming, splitting, joining, tokenizing, replacing,
 * comparing, searching, wildcard matching and an environment switch. The table-driven tests walk a
 * local array of cases, and those with an output string make a new one for each case, so no case
 * feeds the next. The split checks share one vector and clear it between calls. The last test
 * changes the process environment and so has to restore it.
 */
#include "base/string_util.h"

#include "gtest/gtest.h"

namespace {

TEST(StringUtilTest, TrimString) {
  struct Case {
    const wchar_t* input;
    const wchar_t* output;
    // The ends where something was in fact removed. This is the expected return value, not the
    // positions asked for.
    TrimPositions where;
  } cases[] = {
      {L"", L"", TRIM_NONE},
      {L"abc", L"abc", TRIM_NONE},
      {L"  abc", L"abc", TRIM_LEADING},
      {L"abc\t\n", L"abc", TRIM_TRAILING},
      {L" a b ", L"a b", TRIM_ALL},
      {L" \t ", L"", TRIM_ALL},
      // Unicode white space: ideographic space, no-break space, U+2028.
      {L"\x3000\x00A0x\x2028", L"x", TRIM_ALL},
      {L"\x200B"
       L"x",
       L"\x200B"
       L"x",
       TRIM_NONE},  // Zero width space stays.
  };
  for (const Case& c : cases) {
    // Holds text that no case expects, so a call that leaves the output unwritten fails even where
    // the expected result is empty.
    std::wstring output = L"garbage";
    EXPECT_EQ(c.where, TrimString(c.input, kWhitespaceWide, &output));
    EXPECT_EQ(c.output, output);
  }
  // The set is any set, and the output may be the input.
  std::wstring text = L"--x-y--";
  EXPECT_EQ(TRIM_ALL, TrimString(text, L"-", &text));
  // The inner dash belongs to the set too, but trimming stops at the first character outside the
  // set from each end.
  EXPECT_EQ(L"x-y", text);
  EXPECT_EQ(L"x-y", TrimString(std::wstring(L"--x-y--"), L"-"));
  std::string narrow;
  // Both ends are asked for, yet the result names just the leading one, since "  n" has nothing to
  // cut at its end.
  EXPECT_EQ(TRIM_LEADING, TrimWhitespaceASCII("  n", TRIM_ALL, &narrow));
  EXPECT_EQ("n", narrow);
  std::wstring untouched;
  // Asking for no trimming still fills the output, here with the spaces kept.
  EXPECT_EQ(TRIM_NONE, TrimWhitespace(L" n ", TRIM_NONE, &untouched));
  EXPECT_EQ(L" n ", untouched);
}

TEST(StringUtilTest, SplitAndJoin) {
  std::vector<std::wstring> pieces;
  // Pieces lose their outer white space, and the empty piece between two adjacent separators is
  // kept: three separators give four pieces.
  SplitString(L" a | b ||c ", L'|', &pieces);
  EXPECT_EQ((std::vector<std::wstring>{L"a", L"b", L"", L"c"}), pieces);

  // Cleared so that the check doesn't depend on whether a split empties the vector or adds to it.
  pieces.clear();
  SplitString(L"", L'|', &pieces);
  // Empty input has zero separators and so gives one empty piece, not an empty vector.
  EXPECT_EQ(std::vector<std::wstring>{L""}, pieces);

  pieces.clear();
  SplitString(L"a|", L'|', &pieces);
  EXPECT_EQ((std::vector<std::wstring>{L"a", L""}), pieces);

  pieces.clear();
  SplitStringUsingSubstr(L"abc#def##  g ", L"#", &pieces);
  EXPECT_EQ((std::vector<std::wstring>{L"abc", L"def", L"", L"g"}), pieces);

  pieces.clear();
  // The scan resumes after the whole separator, so of the three colons the first two split and the
  // third begins the last piece.
  SplitStringUsingSubstr(L"1::2:::3", L"::", &pieces);
  EXPECT_EQ((std::vector<std::wstring>{L"1", L"2", L":3"}), pieces);

  EXPECT_EQ("", JoinString(std::vector<std::string>(), ','));
  EXPECT_EQ("a,,b", JoinString(std::vector<std::string>{"a", "", "b"}, ','));

  // Old content shows that Tokenize replaces what the vector holds.
  std::vector<std::string> tokens{"stale"};
  // Each character of ",;" is a delimiter by itself. Runs of them, also at the start, give no
  // empty tokens, unlike SplitString.
  EXPECT_EQ(3u, Tokenize(",,a,b;;c,", ",;", &tokens));
  EXPECT_EQ((std::vector<std::string>{"a", "b", "c"}), tokens);
  EXPECT_EQ(0u, Tokenize(",,,", ",", &tokens));
  EXPECT_TRUE(tokens.empty());
}

TEST(StringUtilTest, Replace) {
  struct Case {
    const wchar_t* str;
    // Index where the search begins. In "a-b-c" with 2, the dash at index 1 stays and the one at 3
    // is replaced.
    size_t offset;
    const wchar_t* find;
    const wchar_t* replace;
    const wchar_t* expected;
  } cases[] = {
      {L"aaa", 0, L"a", L"aa", L"aaaaaa"},  // Inserted text is not searched.
      {L"aaaa", 0, L"aa", L"b", L"bb"},     // No overlap.
      {L"a-b-c", 2, L"-", L"+", L"a-b+c"},  // From the offset on.
      {L"abc", 0, L"x", L"y", L"abc"},
      {L"abc", 0, L"", L"y", L"abc"},  // An empty search text changes nothing.
      {L"aXbXc", 0, L"X", L"", L"abc"},
  };
  for (const Case& c : cases) {
    std::wstring str = c.str;
    ReplaceSubstrings(&str, c.find, c.replace, c.offset);
    EXPECT_EQ(c.expected, str);
  }
  std::wstring all = L"1 2 3";
  ReplaceAll(&all, L" ", L", ");
  EXPECT_EQ(L"1, 2, 3", all);
}

TEST(StringUtilTest, CompareAndSearch) {
  EXPECT_TRUE(LowerCaseEqualsASCII(std::wstring(L"HeLLo"), "hello"));
  // One character more or less than "hello" is a mismatch, not a prefix match.
  EXPECT_FALSE(LowerCaseEqualsASCII(std::wstring(L"Hello!"), "hello"));
  EXPECT_FALSE(LowerCaseEqualsASCII(std::wstring(L"Hell"), "hello"));
  // Case folding covers ASCII letters: U+00C4 isn't turned into 0xE4, its small form in Latin-1.
  EXPECT_FALSE(LowerCaseEqualsASCII(std::wstring(L"\x00C4"), "\xe4"));

  EXPECT_TRUE(StartsWithIgnoreCase(std::wstring(L"Music.MP3"), L"music"));
  EXPECT_TRUE(EndsWithIgnoreCase(std::wstring(L"Music.MP3"), L".mp3"));
  // The text is shorter than the suffix, which must give false and not a comparison from before
  // its start.
  EXPECT_FALSE(EndsWithIgnoreCase(std::wstring(L"mp3"), L".mp3"));
  EXPECT_FALSE(StartsWith(std::string("Abc"), "abc", true));

  // Empty text has no character outside the set.
  EXPECT_TRUE(ContainsOnlyChars(std::string(""), "ab"));
  EXPECT_TRUE(ContainsOnlyChars(std::string("abba"), "ab"));
  EXPECT_FALSE(ContainsOnlyChars(std::wstring(L"abc"), L"ab"));

  EXPECT_TRUE(IsStringASCII(std::wstring(L"plain \x7F")));
  EXPECT_FALSE(IsStringASCII(std::wstring(L"caf\x00E9")));
  EXPECT_FALSE(IsStringASCII(base::StringPiece("caf\xc3\xa9")));

  // The last two bytes are the UTF-8 form of U+00C9 and must pass unchanged, or the sequence would
  // no longer be the same character.
  EXPECT_EQ("abc-z\xc3\x89", StringToLowerASCII(std::string("ABC-Z\xc3\x89")));

  base::StringPiece piece("a/b\\c/d");
  EXPECT_EQ(1u, piece.find_first_of("/\\"));
  EXPECT_EQ(5u, piece.find_last_of("/\\"));
  // The second argument is the last index looked at. Going back from 4, the backslash at 3 comes
  // first; the slash at 5 is out of range.
  EXPECT_EQ(3u, piece.find_last_of("\\/", 4));
  EXPECT_EQ(1u, piece.rfind('/', 4));
  EXPECT_EQ(base::StringPiece::npos, piece.find_first_of("xyz"));
  EXPECT_EQ(base::StringPiece::npos, piece.rfind('x'));
}

TEST(StringUtilTest, MatchPattern) {
  struct Case {
    const char* eval;
    const char* pattern;
    bool matches;
  } cases[] = {
      {"www.example.com", "*.com", true},
      {"www.example.com", "*.net", false},
      {"", "*", true},
      {"", "?", false},
      {"abc", "a?c", true},
      {"ac", "a?c", false},
      {"a\xe4\xb8\xad"
       "c",
       "a?c", true},  // '?' takes a whole UTF-8 character.
      {"a*c", "a\\*c", true},
      {"abc", "a\\*c", false},
      {"abc", "abc*", true},
      {"abcd", "a*b*c*d", true},
      {"aaab", "***a*b", true},
      {"Hello", "hello", false},
      {"aaaaaaaaaaaaaaaaaaaaaaaaaaaaab",
       "*a*a*a*a*a*a*a*a*a*a*a*a*a*a*a*a*a*a*a*a*c", false},
      // Sixteen levels of nesting match; a seventeenth never does.
      {"aaaaaaaaaaaaaaaaab", "*a*a*a*a*a*a*a*a*a*a*a*a*a*a*a*ab", true},
      {"aaaaaaaaaaaaaaaaab", "*a*a*a*a*a*a*a*a*a*a*a*a*a*a*a*a*ab", false},
  };
  for (const Case& c : cases) {
    // Names the text and pattern in a failure message, as the comparison below would show two bare
    // booleans.
    SCOPED_TRACE(std::string(c.eval) + " ~ " + c.pattern);
    // The long run of a's can't match a pattern ending in c. A matcher that backtracked without
    // bound would try a huge number of splits before saying so.
    EXPECT_EQ(c.matches, MatchPattern(c.eval, c.pattern));
  }
  EXPECT_TRUE(
      MatchPattern(std::wstring(L"\x6B4C.mp3"), std::wstring(L"?.mp3")));
}

TEST(StringUtilTest, RunningOnValgrind) {
  // Removes a value inherited from the environment, which would otherwise decide the first check.
  unsetenv("RUNNING_ON_VALGRIND");
  EXPECT_FALSE(RunningOnValgrind());
  setenv("RUNNING_ON_VALGRIND", "0", 1);
  // The value counts, not mere presence: "0" is off. The changing results also show that the
  // answer isn't kept from an earlier call.
  EXPECT_FALSE(RunningOnValgrind());
  setenv("RUNNING_ON_VALGRIND", "1", 1);
  EXPECT_TRUE(RunningOnValgrind());
  // Leaves the variable unset for tests that run later in this process.
  unsetenv("RUNNING_ON_VALGRIND");
}

}  // namespace
