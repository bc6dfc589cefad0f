#include "common/ini_file.h"

#include <stdlib.h>
#include <sys/stat.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "common/temp_folder_test_util.h"
#include "gtest/gtest.h"
#include "platform/kernel.h"

namespace {

class IniFileTest : public TempFolderTest {
 protected:
  void WriteBytes(const std::string& name, const std::string& bytes) {
    std::ofstream(root_ + "/" + name, std::ios::binary) << bytes;
  }
  std::string ReadBytes(const std::string& name) {
    std::ifstream in(root_ + "/" + name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in),
                       std::istreambuf_iterator<char>());
  }
};

std::string Utf16File(const std::wstring& text) {
  return "\xFF\xFE" + PlatformWideToUtf16LEString(text);
}

// Sections and keys in their stored order, as "[section]key=value;...".
std::wstring Dump(const CIniFile& ini) {
  std::wstring out;
  for (const std::wstring& comment : ini.header_comments())
    out += L"#" + comment + L";";
  for (const auto& section : ini.sections()) {
    out += L"[" + section.first + L"]";
    for (const std::wstring& comment : section.second.comments)
      out += L"#" + comment + L";";
    for (const auto& key : section.second.keys)
      out += key.first + L"=" + key.second + L";";
  }
  return out;
}

// The same settings in each encoding the loader knows; every one keeps its
// comments and comes back sorted, with '#' comments written as ';'.
TEST_F(IniFileTest, RoundTripsEachEncoding) {
  const std::wstring kSource =
      L"; header one\n#header two\n[Zeta]\nb = 2\na=1\n; zeta note\n"
      L"[Alpha]\n名字 = 黑体|28|700\n";
  const std::wstring kSaved =
      L"; header one\r\n;header two\r\n\r\n[Alpha]\r\n名字=黑体|28|700\r\n"
      L"\r\n[Zeta]\r\n; zeta note\r\na=1\r\nb=2\r\n\r\n";
  // GBK: 名 C3FB, 字 D7D6, 黑 BADA, 体 CCE5; CR LF line ends.
  const std::string kGbkSource =
      "; header one\r\n#header two\r\n[Zeta]\r\nb = 2\r\na=1\r\n"
      "; zeta note\r\n[Alpha]\r\n\xC3\xFB\xD7\xD6 = "
      "\xBA\xDA\xCC\xE5|28|700\r\n";
  const std::string kGbkSaved =
      "; header one\r\n;header two\r\n\r\n[Alpha]\r\n"
      "\xC3\xFB\xD7\xD6=\xBA\xDA\xCC\xE5|28|700\r\n\r\n[Zeta]\r\n"
      "; zeta note\r\na=1\r\nb=2\r\n\r\n";
  const std::string kUtf8Source =
      "\xEF\xBB\xBF; header one\n#header two\n[Zeta]\nb = 2\na=1\n"
      "; zeta note\n[Alpha]\n\xE5\x90\x8D\xE5\xAD\x97 = "
      "\xE9\xBB\x91\xE4\xBD\x93|28|700\n";
  struct Case {
    const char* name;
    std::string source;
    int encoding;
    std::string saved;
  } cases[] = {
      {"ansi", kGbkSource, CIniFile::kAnsi, kGbkSaved},
      // A file with a byte-order mark is written back as UTF-16LE.
      {"utf8", kUtf8Source, CIniFile::kUtf8, Utf16File(kSaved)},
      {"utf16", Utf16File(kSource), CIniFile::kUtf16Le, Utf16File(kSaved)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WriteBytes(c.name, c.source);
    EXPECT_EQ(c.encoding, CIniFile::DetectEncoding(Path(c.name)));
    CIniFile ini(Path(c.name));
    ASSERT_TRUE(ini.Load());
    EXPECT_EQ(c.encoding, ini.encoding());
    EXPECT_EQ(L"黑体|28|700", ini.GetString(L"alpha", L"名字", L""));
    ASSERT_TRUE(ini.Save());
    EXPECT_EQ(c.saved, ReadBytes(c.name));

    CIniFile again(Path(c.name));
    ASSERT_TRUE(again.Load());
    EXPECT_EQ(Dump(ini), Dump(again));
  }
}

TEST_F(IniFileTest, LineRules) {
  WriteBytes("rules.ini",
             "abc;def\n"         // a comment, before any section
             "top=level\n"       // a key before any header
             "  [ Sec ]\n"       // name keeps its spaces
             "\tname  =  v  \n"  // leading TAB, trimmed key and value
             "a=b=c\n"           // later '=' belong to the value
             "x = 1 ; note\n"    // so do ';' after the '='
             "k=1\nk=2\n"        // the later value wins
             "no marker line\n"  // skipped
             "[broken\n"         // no ']': skipped
             "x]y[\n"            // ']' before '[': skipped
             "[SEC]\n[Sec]\n"    // two sections...
             "lower=1\n"         // ...keys go to the first, "SEC"
             "\r\n\t\t\n");      // blank lines
  CIniFile ini(Path("rules.ini"));
  ASSERT_TRUE(ini.Load());
  EXPECT_EQ(
      L"#def;[]top=level;[ Sec ]a=b=c;k=2;name=v;x=1 ; note;"
      L"[SEC]lower=1;[Sec]",
      Dump(ini));
  EXPECT_EQ(L"v", ini.GetString(L" SEC ", L"NAME", L"d"));
  EXPECT_EQ(L"d", ini.GetString(L"Sec ", L"name", L"d"));
  EXPECT_EQ(L"d", ini.GetString(L" Sec ", L"missing", L"d"));
  EXPECT_TRUE(ini.HasKey(L"sec", L"LOWER"));
  EXPECT_FALSE(ini.HasKey(L"sec", L"name"));

  ASSERT_TRUE(ini.Save());
  EXPECT_EQ(
      ";def\r\n\r\n[]\r\ntop=level\r\n\r\n[ Sec ]\r\na=b=c\r\nk=2\r\n"
      "name=v\r\nx=1 ; note\r\n\r\n[SEC]\r\nlower=1\r\n\r\n[Sec]\r\n\r\n",
      ReadBytes("rules.ini"));
}

TEST_F(IniFileTest, SetValueKeepsStoredTextAndSortsByUtf16Units) {
  CIniFile ini(Path("set.ini"));
  EXPECT_TRUE(ini.SetValue(L"Abc", L"Key", L"1"));
  EXPECT_TRUE(ini.SetValue(L"ABC", L"x", L"2"));  // folds onto "Abc"
  EXPECT_TRUE(ini.SetValue(L"abc", L"KEY", L"3"));
  // U+1F3B5 is a surrogate pair in UTF-16, below U+FF01.
  ini.SetValue(L"s", L"\uFF01", L"");
  ini.SetValue(L"s", L"\U0001F3B5", L"");
  ini.SetValue(L"s", L"z", L"");
  EXPECT_EQ(L"[Abc]Key=3;x=2;[s]z=;\U0001F3B5=;\uFF01=;", Dump(ini));
}

TEST_F(IniFileTest, GetIntReadsTheLeadingNumber) {
  CIniFile ini(Path("int.ini"));
  struct Case {
    const wchar_t* stored;  // null: key missing
    int expected;
  } cases[] = {
      {nullptr, 42},
      {L"12abc", 12},
      {L"", 0},
      {L"  -7", -7},
      {L"abc", 0},
      {L"+5", 5},
      {L"99999999999", 2147483647},
      {L"-99999999999", -2147483647 - 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.stored ? c.stored : L"(missing)");
    CIniFile fresh(Path("int.ini"));
    if (c.stored)
      fresh.SetValue(L"S", L"k", c.stored);
    EXPECT_EQ(c.expected, fresh.GetInt(L"S", L"k", 42));
  }
}

TEST_F(IniFileTest, MissingAndCommentOnlyFiles) {
  CIniFile missing(Path("missing.ini"));
  EXPECT_FALSE(missing.Load());
  missing.SetValue(L"A", L"k", L"v");
  ASSERT_TRUE(missing.Save());
  EXPECT_EQ("[A]\r\nk=v\r\n\r\n", ReadBytes("missing.ini"));

  WriteBytes("comments.ini", "; one\n# two\n");
  CIniFile comments(Path("comments.ini"));
  EXPECT_FALSE(comments.Load());
  ASSERT_TRUE(comments.Save());
  EXPECT_EQ("; one\r\n; two\r\n\r\n", ReadBytes("comments.ini"));
}

// A stray control character costs its own line only; Chinese text at the
// start of a line is printable.
TEST_F(IniFileTest, BadLineDoesNotLoseTheRest) {
  WriteBytes("bad.ini",
             "\xEF\xBB\xBF[A]\nk=1\n\x01stray=2\n\xE5\x90\x8D=3\n[B]\nz=9\n");
  CIniFile ini(Path("bad.ini"));
  ASSERT_TRUE(ini.Load());
  EXPECT_EQ(L"[A]k=1;名=3;[B]z=9;", Dump(ini));
}

// Text outside the ANSI code page would be saved as '?': such a file is
// written as UTF-16LE and reads back whole.
TEST_F(IniFileTest, KeepsTextTheAnsiCodePageCannotHold) {
  const std::wstring kValue = L"/home/u/\U0001F3B5 ก 音乐";
  CIniFile ini(Path("wide.ini"));
  ini.SetValue(L"QirvoConfig", L"DownloadDirectory", kValue);
  ASSERT_TRUE(ini.Save());
  EXPECT_EQ(
      Utf16File(L"[QirvoConfig]\r\nDownloadDirectory=" + kValue + L"\r\n\r\n"),
      ReadBytes("wide.ini"));

  CIniFile again(Path("wide.ini"));
  ASSERT_TRUE(again.Load());
  EXPECT_EQ(CIniFile::kUtf16Le, again.encoding());
  EXPECT_EQ(kValue, again.GetString(L"QirvoConfig", L"DownloadDirectory", L""));
}

// The file is replaced, never rewritten in place: a reader of the old file
// keeps it whole, and a save that can't be written leaves it as it was.
TEST_F(IniFileTest, SaveReplacesTheFileWhole) {
  std::string old_text(5000, 'x');
  WriteBytes("s.ini", "[Old]\r\nk=" + old_text + "\r\n");
  std::ifstream old_reader(root_ + "/s.ini", std::ios::binary);

  CIniFile ini(Path("s.ini"));
  ini.SetValue(L"New", L"k", L"v");
  ASSERT_TRUE(ini.Save());
  EXPECT_EQ("[New]\r\nk=v\r\n\r\n", ReadBytes("s.ini"));
  std::string seen((std::istreambuf_iterator<char>(old_reader)),
                   std::istreambuf_iterator<char>());
  EXPECT_EQ("[Old]\r\nk=" + old_text + "\r\n", seen);

  // A folder where the temporary file goes makes the write fail.
  ASSERT_EQ(0, mkdir((root_ + "/s.ini.tmp").c_str(), 0700));
  ini.SetValue(L"New", L"k", L"changed");
  EXPECT_FALSE(ini.Save());
  EXPECT_EQ("[New]\r\nk=v\r\n\r\n", ReadBytes("s.ini"));

  CIniFile nowhere(Path("no/such/folder.ini"));
  EXPECT_FALSE(nowhere.Save());
}

TEST_F(IniFileTest, Utf16TextEndsAtTheFirstNul) {
  WriteBytes("nul.ini", Utf16File(std::wstring(L"\uFEFF[A]\nk=v\n") +
                                  std::wstring(1, L'\0') + L"[B]\nz=1\n"));
  CIniFile ini(Path("nul.ini"));
  ASSERT_TRUE(ini.Load());
  EXPECT_EQ(L"[A]k=v;", Dump(ini));
}

}  // namespace
