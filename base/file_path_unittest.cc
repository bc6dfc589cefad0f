/*
 * Checks FilePath with tables of inputs and expected texts. Each table is looped over with
 * non-fatal checks that print the row's input, so one bad row does not hide the others. The rows
 * lean toward the edges: roots, empty paths, repeated separators, "." and "..".
 */
#include "base/file_path.h"

#include <string>
#include <vector>

#include "gtest/gtest.h"

namespace {

// Plain pointers are enough, because the other side of each comparison is a std::wstring, so the
// text is compared and not the address.
struct Case {
  const wchar_t* input;
  const wchar_t* expected;
};

TEST(FilePathTest, DirNameAndBaseName) {
  // Roots are their own parent. "///a" is cut at its third separator, and the two left over then
  // count as the "//" root.
  const Case kDirNames[] = {
      {L"/", L"/"},         {L"/a", L"/"},
      {L"/a/b", L"/a"},     {L"/a/b/", L"/a"},
      {L"a", L"."},         {L"a/b", L"a"},
      {L"", L"."},          {L"//server/share", L"//server"},
      {L"//server", L"//"}, {L"///a", L"//"},
      {L"a//b//", L"a"},
  };
  for (const Case& c : kDirNames)
    EXPECT_EQ(c.expected, FilePath(c.input).DirName().value()) << c.input;

  const Case kBaseNames[] = {
      {L"/a/b/", L"b"}, {L"/a/b", L"b"}, {L"a", L"a"},
      {L"/", L"/"},     {L"", L""},      {L"//server", L"server"},
  };
  for (const Case& c : kBaseNames)
    EXPECT_EQ(c.expected, FilePath(c.input).BaseName().value()) << c.input;
}

TEST(FilePathTest, Extensions) {
  // The compression suffix is matched in either case, but the result keeps the case of the input.
  // "a..gz" has an empty inner part, so only ".gz" counts.
  const Case kExtensions[] = {
      {L"/dir.x/file", L""},
      {L"x.TAR.GZ", L".TAR.GZ"},
      {L".profile", L".profile"},
      {L"a.backup.gz", L".gz"},
      {L"a.tar.bz2", L".tar.bz2"},
      {L"a..gz", L".gz"},
      {L"..", L""},
      {L"/a/b.mp3", L".mp3"},
      {L"/a.b/c.gz", L".gz"},
      {L"a.mp3/", L".mp3"},
  };
  for (const Case& c : kExtensions)
    EXPECT_EQ(c.expected, FilePath(c.input).Extension()) << c.input;

  const Case kRemoved[] = {
      {L"/a/b.mp3", L"/a/b"},
      {L"a.tar.gz", L"a"},
      {L"/dir.x/file", L"/dir.x/file"},
  };
  for (const Case& c : kRemoved)
    EXPECT_EQ(c.expected, FilePath(c.input).RemoveExtension().value())
        << c.input;

  // Both methods get the same argument. InsertBeforeExtension takes it literally, so "zip" gives
  // "azip.tar.gz"; ReplaceExtension puts a dot in front where there is none and treats "." like an
  // empty extension.
  struct {
    const wchar_t* path;
    const wchar_t* argument;
    const wchar_t* inserted;
    const wchar_t* replaced;
  } const kChanges[] = {
      {L"/a/song.mp3", L"_1", L"/a/song_1.mp3", L"/a/song._1"},
      {L"/a/song.mp3", L".wma", L"/a/song.wma.mp3", L"/a/song.wma"},
      {L"/a/song.mp3", L"", L"/a/song.mp3", L"/a/song"},
      {L"/a/song.mp3", L".", L"/a/song..mp3", L"/a/song"},
      {L"a.tar.gz", L"zip", L"azip.tar.gz", L"a.zip"},
      {L"", L"x", L"", L""},
      {L"/a/..", L"x", L"", L""},
  };
  for (const auto& c : kChanges) {
    FilePath path(c.path);
    EXPECT_EQ(c.inserted, path.InsertBeforeExtension(c.argument).value())
        << c.path << " " << c.argument;
    EXPECT_EQ(c.replaced, path.ReplaceExtension(c.argument).value())
        << c.path << " " << c.argument;
  }
}

TEST(FilePathTest, AppendAndComponents) {
  // "." and the empty path both vanish in front of a component, and an empty component adds no
  // separator.
  struct {
    const wchar_t* path;
    const wchar_t* component;
    const wchar_t* result;
  } const kAppends[] = {
      {L".", L"a", L"a"}, {L"/x/", L"a", L"/x/a"}, {L"/", L"a", L"/a"},
      {L"", L"a", L"a"},  {L"x", L"", L"x"},       {L"x//", L"a", L"x/a"},
  };
  for (const auto& c : kAppends)
    EXPECT_EQ(c.result, FilePath(c.path).Append(c.component).value()) << c.path;

  // A root is one component, even when it is "//", and "." has none.
  struct {
    const wchar_t* path;
    std::vector<std::wstring> components;
  } const kComponents[] = {
      {L"/a/b", {L"/", L"a", L"b"}},
      {L"a/b/", {L"a", L"b"}},
      {L"//server/x", {L"//", L"server", L"x"}},
      {L"/", {L"/"}},
      {L".", {}},
  };
  for (const auto& c : kComponents) {
    std::vector<std::wstring> components;
    FilePath(c.path).GetComponents(&components);
    EXPECT_EQ(c.components, components) << c.path;
  }
}

TEST(FilePathTest, ComparisonsAndAbsolute) {
  EXPECT_EQ(FilePath(L"/a/b"), FilePath(L"/a/b"));
  EXPECT_NE(FilePath(L"/a/b"), FilePath(L"/A/b"));
  // The last letter is the same on both sides, so the result does not depend on how the locale
  // maps it.
  EXPECT_EQ(0, FilePath::CompareIgnoreCase(L"/Music/\u00e9", L"/MUSIC/\u00e9"));
  // 'C' against 'D' decides. Unfolded text would give 1, as 'a' is greater than 'A'.
  EXPECT_EQ(-1, FilePath::CompareIgnoreCase(L"abc", L"ABD"));
  EXPECT_EQ(-1, FilePath::CompareIgnoreCase(L"ab", L"ABC"));
  EXPECT_EQ(1, FilePath::CompareIgnoreCase(L"b", L"A"));

  EXPECT_TRUE(FilePath(L"/a").IsAbsolute());
  EXPECT_FALSE(FilePath(L"a/b").IsAbsolute());
  EXPECT_FALSE(FilePath(L"").IsAbsolute());
  // U+4E2D takes three bytes in UTF-8, so four are expected with the slash.
  EXPECT_EQ("/\xE4\xB8\xAD", FilePath(L"/\u4E2D").AsUTF8());
}

}  // namespace
