/*
 * Checks command-line parsing from text and from UTF-8 arguments, through both the parsed views
 * and the splitter on its own. Most cases use local objects; the last one goes through the
 * process-wide instance and deletes it again.
 */
#include "base/command_line.h"

#include <string>
#include <vector>

#include "gtest/gtest.h"

namespace {

typedef CommandLine::StringVector StringVector;

TEST(CommandLineTest, SwitchesValuesAndOrder) {
  CommandLine line;
  line.ParseFromString(
      L"  player \"--Open=/home/u/My Music/a.mp3\" x -Install /home/u/b.mp3 "
      L"--k=1 -K=2 ");
  EXPECT_EQ(L"player", line.GetProgram());
  EXPECT_EQ(L"/home/u/My Music/a.mp3", line.GetSwitchValueNative("open"));
  EXPECT_TRUE(line.HasSwitch("install"));
  EXPECT_EQ(L"", line.GetSwitchValueNative("install"));
  EXPECT_EQ(L"2", line.GetSwitchValueNative("k"));
  // The names are open, install and k; the two spellings of k fold into one entry that holds the
  // later value.
  EXPECT_EQ(3u, line.GetSwitches().size());
  // A POSIX path is a loose value, never a switch.
  EXPECT_EQ((StringVector{L"x", L"/home/u/b.mp3"}), line.GetArgs());
  // The list view keeps both k switches, in lower case but with the prefix each was given, and
  // moves the loose x behind them.
  EXPECT_EQ(
      (StringVector{L"player", L"--open=/home/u/My Music/a.mp3", L"-install",
                    L"--k=1", L"-k=2", L"x", L"/home/u/b.mp3"}),
      line.argv());
}

TEST(CommandLineTest, TerminatorAndEmptyText) {
  CommandLine line;
  line.ParseFromString(L"p a -- -x --y=1");
  EXPECT_TRUE(line.GetSwitches().empty());
  EXPECT_EQ((StringVector{L"a", L"--", L"-x", L"--y=1"}), line.GetArgs());

  CommandLine empty;
  empty.ParseFromString(L"  \t ");
  EXPECT_EQ(StringVector(1), empty.argv());
  EXPECT_TRUE(empty.GetArgs().empty());

  CommandLine lone;
  // A lone "-" is all prefix, so it is stored as a switch with an empty name.
  lone.ParseFromString(L"p -");
  EXPECT_TRUE(lone.HasSwitch(""));
}

// In the fourth case one backslash makes the first quote literal, and three before the second give
// a backslash and another literal quote.
TEST(CommandLineTest, SplitterQuotesAndBackslashes) {
  struct {
    const wchar_t* text;
    StringVector args;
  } const kCases[] = {
      {L"\"C:\\Program Files\\p.exe\" a", {L"C:\\Program Files\\p.exe", L"a"}},
      {L"p \"a b\" c\td", {L"p", L"a b", L"c", L"d"}},
      {L"p a\\\\b \"c\\\\\" d", {L"p", L"a\\\\b", L"c\\", L"d"}},
      {L"p \\\"a\\\\\\\"b", {L"p", L"\"a\\\"b"}},
      {L"p \"a\"\"b\" \"\"", {L"p", L"a\"b", L""}},
      {L"p ab\"c d\"e", {L"p", L"abc de"}},
      {L"p \"unterminated arg", {L"p", L"unterminated arg"}},
  };
  for (const auto& c : kCases)
    EXPECT_EQ(c.args, CommandLine::SplitCommandLine(c.text)) << c.text;
}

TEST(CommandLineTest, ProcessInstanceFromArgv) {
  const char* const argv[] = {"/usr/bin/qirvo", "--defaultplayer",
                              "/music/\xE4\xB8\xAD.mp3"};
  CommandLine::Init(3, argv);
  // ASSERT rather than EXPECT, because the next line dereferences the pointer.
  ASSERT_NE(nullptr, CommandLine::ForCurrentProcess());
  const CommandLine& line = *CommandLine::ForCurrentProcess();
  EXPECT_TRUE(line.HasSwitch("defaultplayer"));
  EXPECT_EQ((StringVector{L"/music/\u4E2D.mp3"}), line.GetArgs());
  CommandLine::Reset();
  EXPECT_EQ(nullptr, CommandLine::ForCurrentProcess());
}

}  // namespace
