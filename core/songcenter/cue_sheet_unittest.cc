/*
 * Checks the CUE reader on a sheet read from disk, on short texts given straight to Parse, on
 * files it must refuse and on file names. Start and end times are gathered into plain pairs, so
 * that a whole sheet is compared in one expectation. The texts are small enough to follow by hand:
 * a time is minutes, seconds and frames, and an end of 0 means that the track runs to the end of
 * its file.
 */
#include "core/songcenter/cue_sheet.h"

#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "support/file_bytes.h"
#include "support/temp_folder.h"

namespace {

struct Times {
  int32_t start;
  int32_t end;
  // Needed by EXPECT_EQ, which compares whole vectors of these pairs.
  bool operator==(const Times& other) const {
    return start == other.start && end == other.end;
  }
};

std::vector<Times> TimesOf(const CueSheet& sheet) {
  std::vector<Times> times;
  for (const CueTrack& track : sheet.tracks())
    times.push_back({track.StartTime, track.EndTime});
  return times;
}

TEST(CueSheetTest, ReadsATypicalSheetFromDisk) {
  test_support::TempFolder folder;
  // Begins with the UTF-8 byte order mark. If that stayed in the text, the first word would not be
  // REM and the genre would be lost.
  const std::string text =
      "\xEF\xBB\xBFREM GENRE \"Hard Rock\"\r\nREM DATE 2005/06\r\n"
      "REM COMMENT \"x\"\r\nPERFORMER \"Band\"\r\nTITLE \"Album\"\r\n"
      "FILE \"Album Image.flac\" WAVE\r\n"
      "  TRACK 01 AUDIO\r\n    TITLE \"第一\"\r\n    PERFORMER \"Singer\"\r\n"
      "    INDEX 01 00:00:00\r\n"
      "  TRACK 02 AUDIO\r\n    TITLE \"Two\"\r\n"
      "    INDEX 00 03:58:20\r\n    INDEX 01 04:00:00\r\n";
  ASSERT_TRUE(test_support::WriteFileBytes(folder.Path("a.cue"), text));
  CueSheet sheet;
  ASSERT_EQ(2, sheet.Read(folder.WidePath("a.cue")));
  const std::wstring image = folder.WidePath("Album Image.flac");
  EXPECT_EQ(image, sheet.sheet().FilePath);
  EXPECT_EQ(image, GetCueSheetAudioFile(folder.WidePath("a.cue")));
  // The title before FILE gives way to the image's name.
  EXPECT_EQ(L"Album Image", sheet.sheet().Title);
  const CueTrack& one = sheet.tracks()[0];
  EXPECT_EQ(L"第一", one.Title);
  EXPECT_EQ(L"Singer", one.Performer);
  // The genre is read as one word up to the next blank, so the opening quote stays with it.
  EXPECT_EQ(L"\"Hard", one.Genre);
  EXPECT_EQ(2005, one.Date);
  EXPECT_EQ(1, one.TrackNumber);
  EXPECT_EQ(image, one.FilePath);
  const CueTrack& two = sheet.tracks()[1];
  EXPECT_EQ(L"Two", two.Title);
  // The second track has no PERFORMER line of its own and keeps the album's, while the first one
  // replaced it.
  EXPECT_EQ(L"Band", two.Performer);
  EXPECT_EQ(2, two.TrackNumber);
  // 20 frames are 20/75 s.
  EXPECT_EQ((std::vector<Times>{{0, 238266}, {240000, 0}}), TimesOf(sheet));
}

TEST(CueSheetTest, LineRules) {
  // Ends in a slash because Parse puts it directly before the file names.
  const std::wstring folder = L"/music/";
  struct Case {
    const char* name;
    const wchar_t* text;
    // In the last case "xx:2" is 0 minutes and 2 seconds, so the second track starts at 2000. The
    // first then ends at 2000 too, although it starts at 62040: ends are not compared with starts.
    std::vector<Times> times;
    std::vector<std::wstring> files;
    // Tracks without a TITLE line share the title taken from the first FILE line, so a track in
    // "b.wav" is still called "a".
    std::vector<std::wstring> titles;
  } cases[] = {
      {"lower-case keywords and INDEX before FILE are ignored",
       L"TRACK 01 AUDIO\nINDEX 01 00:10:00\ntitle \"x\"\n"
       L"FILE a.wav\nTRACK 01 AUDIO\nINDEX 01 00:01:00\n",
       {{1000, 0}},
       {L"/music/a.wav"},
       {L"a"}},
      {"an unquoted name loses its blanks and carriage return",
       L"FILE  name.wav \r\nTRACK 1 AUDIO\r\nTITLE  Plain title \r\n",
       {{0, 0}},
       {L"/music/name.wav"},
       {L"Plain title"}},
      {"absolute and backslash names",
       L"FILE \"/other/x.ape\" WAVE\nTRACK 1 AUDIO\n"
       L"FILE \"sub\\y.ape\" WAVE\nTRACK 2 AUDIO\n",
       {{0, 0}, {0, 0}},
       {L"/other/x.ape", L"/music/sub/y.ape"},
       {L"x", L"x"}},
      {"a first track that starts late does not cut the others short",
       L"FILE a.wav\nTRACK 1 AUDIO\nINDEX 01 00:02:00\nTRACK 2 AUDIO\n"
       L"INDEX 01 01:00:00\nTRACK 3 AUDIO\nINDEX 01 02:00:00\n",
       {{2000, 60000}, {60000, 120000}, {120000, 0}},
       {L"/music/a.wav", L"/music/a.wav", L"/music/a.wav"},
       {L"a", L"a", L"a"}},
      {"tracks of several files end with their file",
       L"FILE a.wav\nTRACK 1 AUDIO\nINDEX 01 00:00:00\nTRACK 2 AUDIO\n"
       L"INDEX 01 00:30:00\nFILE b.wav\nTRACK 3 AUDIO\nINDEX 00 00:00:00\n"
       L"INDEX 01 00:01:00\n",
       {{0, 30000}, {30000, 0}, {1000, 0}},
       {L"/music/a.wav", L"/music/a.wav", L"/music/b.wav"},
       {L"a", L"a", L"a"}},
      {"time parts beyond the third are ignored; odd numbers read as 0",
       L"FILE a.wav\nTRACK x AUDIO\nINDEX 01 01:02:03:04\nTRACK 2\n"
       L"INDEX 01 xx:2\n",
       {{62040, 2000}, {2000, 0}},
       {L"/music/a.wav", L"/music/a.wav"},
       {L"a", L"a"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A new sheet for each case, so nothing carries over from the one before.
    CueSheet sheet;
    sheet.Parse(c.text, folder);
    EXPECT_EQ(c.times, TimesOf(sheet));
    std::vector<std::wstring> files, titles;
    for (const CueTrack& track : sheet.tracks()) {
      files.push_back(track.FilePath);
      titles.push_back(track.Title);
    }
    EXPECT_EQ(c.files, files);
    EXPECT_EQ(c.titles, titles);
  }
}

TEST(CueSheetTest, UnreadableSheetsHaveNoTracks) {
  test_support::TempFolder folder;
  CueSheet sheet;
  EXPECT_EQ(0, sheet.Read(folder.WidePath("missing.cue")));
  EXPECT_EQ(L"", GetCueSheetAudioFile(folder.WidePath("missing.cue")));
  EXPECT_EQ(0, sheet.Read(folder.WidePath("")));
  // The text starts with a valid track, so 0 tracks can come from the size check alone: the 25
  // bytes before the blanks put the file that much over the limit.
  ASSERT_TRUE(test_support::WriteFileBytes(
      folder.Path("big.cue"), "FILE a.wav\nTRACK 1 AUDIO\n" +
                                  std::string(CueSheet::kMaxSheetSize, ' ')));
  EXPECT_EQ(0, sheet.Read(folder.WidePath("big.cue")));
}

TEST(CueSheetTest, SheetFilesAreKnownByTheirExtension) {
  // The names test a closing slash, mixed case, a second extension after ".cue", a dot that
  // belongs to the folder, a name without a dot, an extension one letter too long and an empty
  // path.
  struct Case {
    const wchar_t* path;
    bool sheet;
  } cases[] = {
      {L"/m/a.cue", true}, {L"/m/a.CuE", true},      {L"/m/a.cue/", true},
      {L"a.cue", true},    {L"/m/a.cue.mp3", false}, {L"/m.cue/a", false},
      {L"/m/cue", false},  {L"/m/a.cues", false},    {L"", false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(c.sheet, IsCueSheetFile(c.path)) << c.path;
}

}  // namespace
