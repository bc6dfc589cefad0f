/*
 * Checks the extension lookup, the scan columns and the dialog filter against literal values, so a
 * change to the table or the filter must be repeated here. It also covers RemoveAudioExtension on
 * names and whole paths.
 */
#include "common/audio_file_type.h"

#include <string>

#include "common/path_util.h"
#include "gtest/gtest.h"

namespace {

TEST(AudioFileTypeTest, SupportedExtensions) {
  struct Case {
    const wchar_t* extension;
    bool supported;
  } cases[] = {
      {L"mp3", true},    {L".mp3", true}, {L"Mp3", true},  {L".MP3", true},
      {L"mp3 ", false},  {L"", false},    {L"..", false},  {L".", false},
      {L"..mp3", false}, {L"ogg", true},  {L"mid", true},  {L"m3u", true},
      {L"DTSWAV", true}, {L"mp+", true},  {L"txt", false}, {L"mp", false},
      {L"mp33", false},  {L"flac", true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.supported, IsSupportedAudioExtension(std::wstring(c.extension)))
        << c.extension;
    EXPECT_EQ(c.supported, IsSupportedAudioExtension(c.extension))
        << c.extension;
  }
  EXPECT_FALSE(IsSupportedAudioExtension(static_cast<const wchar_t*>(nullptr)));
  // The explicit length of 5 keeps the zero and the x. Without it the string would be plain "mp3",
  // which is supported.
  EXPECT_FALSE(IsSupportedAudioExtension(std::wstring(L"mp3\0x", 5)));
}

TEST(AudioFileTypeTest, ScannedTypesAreTheSevenWithTheirSizes) {
  // Joins the scanned rows in table order, so reordering them fails the test too.
  std::wstring scanned;
  for (size_t i = 0; i < kAudioFileTypeCount; ++i) {
    if (AudioFileTypeTable[i].ScanEnabled) {
      scanned += AudioFileTypeTable[i].Extension;
      scanned +=
          L"=" + std::to_wstring(AudioFileTypeTable[i].MinScanSize) + L" ";
    }
  }
  EXPECT_EQ(30u, kAudioFileTypeCount);
  EXPECT_EQ(
      L"MP3=1572864 M4A=1048576 WMA=1048576 WAV=3145728 APE=3145728 "
      L"FLAC=3145728 CUE=0 ",
      scanned);
}

TEST(AudioFileTypeTest, DialogFilterIsDoubleZeroTerminated) {
  std::wstring filter = AudioFileDialogFilterString();
  // With fewer than two characters, size() - 2 below would wrap around.
  ASSERT_GE(filter.size(), 2u);
  EXPECT_EQ(std::wstring(L"\0\0", 2), filter.substr(filter.size() - 2));
  EXPECT_EQ(0u, filter.find(L"支持的音频文件"));
  EXPECT_EQ(8u, AudioFileDialogFilter().size());
  EXPECT_EQ(L"*.mp3;*.ape;*.flac;*.m4a;*.wav;*.wma;*.cue",
            AudioFileDialogFilter()[0].second);
}

// Only a known extension at the very end goes: "Live.2004.ogg" keeps ".2004", a dot in a folder
// name does not count, and a name that is nothing but an extension stays whole.
TEST(AudioFileTypeTest, RemoveAudioExtension) {
  struct Case {
    const wchar_t* name;
    const wchar_t* expected;
  } cases[] = {
      {L"Song.mp3", L"Song"},
      {L"/music/a.b/Song.FLAC", L"/music/a.b/Song"},
      {L"Song.txt", L"Song.txt"},
      {L"Song", L"Song"},
      {L"/music/a.mp3/Song", L"/music/a.mp3/Song"},
      {L"Live.2004.ogg", L"Live.2004"},
      {L".mp3", L".mp3"},
      {L"/music/.mp3", L"/music/.mp3"},
      {L"", L""},
  };
  for (const Case& c : cases)
    EXPECT_EQ(c.expected, RemoveAudioExtension(c.name)) << c.name;
}

}  // namespace
