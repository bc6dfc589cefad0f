// A music folder as listeners have them, made at test time with the real
// encoders, imported the way the program imports a folder: scanned, then
// added file by file with tags read by the helper process.

#include <stdint.h>
#include <stdio.h>
#include <sys/stat.h>

#include <algorithm>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "base/at_exit.h"
#include "base/synchronization/lock.h"
#include "base/synchronization/waitable_event.h"
#include "core/database/database_manager.h"
#include "core/songcenter/audio_files_test_util.h"
#include "core/songcenter/local_file_import.h"
#include "core/songcenter/local_music_file_tool.h"
#include "core/songcenter/song_item_center.h"
#include "core/songcenter/tag_reader_process.h"
#include "gtest/gtest.h"
#include "support/file_bytes.h"
#include "support/no_hang.h"
#include "support/temp_folder.h"

namespace {

using test_support::TempFolder;

const char kHelper[] = QIRVO_BINARY_DIR "/bin/qirvo_tag_reader";

class FoundFiles : public ScanLocalFileNotify {
 public:
  void OnScanEnd() override { done.Signal(); }
  void OnFileFound(const std::wstring& path) override {
    base::AutoLock lock(lock_);
    paths_.push_back(path);
  }
  std::vector<std::wstring> paths() {
    base::AutoLock lock(lock_);
    return paths_;
  }
  base::WaitableEvent done{true, false};

 private:
  base::Lock lock_;
  std::vector<std::wstring> paths_;
};

// What a listener expects to see of one song.
struct Expected {
  std::string file;
  int track;
  std::wstring title;
  std::wstring singer;
  std::wstring album;
  // Milliseconds; -1: any length above 0.
  int start;
  int end;
  bool bit_rate;
  bool tags_read;
};

class LibraryImportTest : public testing::Test {
 protected:
  void SetUp() override {
    if (!audio_files::HaveProgram("sox") || !audio_files::HaveProgram("lame"))
      GTEST_SKIP() << "sox and lame are needed";
    music_ = folder_.Path("Music");
    mkdir(music_.c_str(), 0755);
    mkdir((music_ + "/sub").c_str(), 0755);
    Open();
  }
  void TearDown() override { Close(); }

  void Open() {
    exit_manager_ = std::make_unique<base::AtExitManager>();
    database_ = std::make_unique<DatabaseManager>();
    ASSERT_TRUE(database_->Init(folder_.WidePath("qirvo.db")));
    // A sanitized helper on a loaded machine took more than 20 s over a
    // good file (its first WavPack, which loads the codec module): only a
    // hang may reach the limit, so the one file that hangs the tag library
    // costs the import a minute.
    auto reader = std::make_unique<TagReaderProcess>(
        std::vector<std::string>{kHelper}, test_support::kNoHangMs);
    reader->set_start_limit_ms(test_support::kNoHangMs);
    center_ =
        std::make_unique<SongItemCenter>(database_.get(), std::move(reader));
    center_->LoadData();
  }
  void Close() {
    center_.reset();
    if (database_)
      database_->Shutdown();
    database_.reset();
    exit_manager_.reset();
  }

  std::string Music(const std::string& name) { return music_ + "/" + name; }

  // Scans the folder and adds what was found, as the add-folder command
  // does; |dropped| are added as files dropped on the window are.
  std::vector<long> Import(const std::vector<std::string>& dropped) {
    LocalMusicFileTool tool({}, center_.get(),
                            std::make_shared<ScriptedFileDialogs>());
    auto found = std::make_shared<FoundFiles>();
    tool.ScanDirectories(test_support::Wide(music_), found);
    found->done.Wait();
    std::vector<std::wstring> paths = found->paths();
    for (const std::string& file : dropped)
      paths.push_back(test_support::Wide(Music(file)));
    std::vector<long> ids = ImportLocalFiles(center_.get(), paths);
    center_->WaitForIdle();
    std::sort(ids.begin(), ids.end());
    return ids;
  }

  void Check(const std::vector<long>& ids,
             const std::vector<Expected>& expected) {
    std::map<std::pair<std::wstring, int>, SongItem> songs;
    for (long id : ids) {
      SongItem song;
      ASSERT_TRUE(center_->GetSongItemCopy(id, &song));
      songs[{song.FileName, song.TrackIndex}] = song;
    }
    EXPECT_EQ(expected.size(), songs.size());
    for (const Expected& e : expected) {
      SCOPED_TRACE(e.file + " track " + std::to_string(e.track));
      auto found = songs.find({test_support::Wide(Music(e.file)), e.track});
      ASSERT_NE(songs.end(), found);
      const SongItem& song = found->second;
      EXPECT_EQ(e.title, song.Title);
      EXPECT_EQ(e.singer, song.Singer);
      EXPECT_EQ(e.album, song.Album);
      EXPECT_EQ(test_support::Wide(e.file.substr(e.file.rfind('.') + 1)),
                song.FileFormat);
      EXPECT_EQ(e.start, song.StartTime);
      if (e.end < 0)
        EXPECT_GT(song.EndTime, 0);
      else
        EXPECT_NEAR(e.end, song.EndTime, e.end / 5);
      EXPECT_EQ(e.bit_rate, song.Bitrate > 0) << song.Bitrate;
      EXPECT_EQ(e.tags_read, (song.UpdateStatus & kSongTagsRead) != 0);
    }
  }

  TempFolder folder_;
  std::string music_;
  std::unique_ptr<base::AtExitManager> exit_manager_;
  std::unique_ptr<DatabaseManager> database_;
  std::unique_ptr<SongItemCenter> center_;
};

// An ID3 version 1 tag in GBK, as older Chinese rippers wrote them: the
// format knows only Latin-1.
std::string Id3v1Tag(const std::string& title, const std::string& artist) {
  auto field = [](std::string text, size_t size) {
    text.resize(size, '\0');
    return text;
  };
  return "TAG" + field(title, 30) + field(artist, 30) + field("Album", 30) +
         field("", 4) + field("", 30) + "\xff";
}

TEST_F(LibraryImportTest, AFolderBecomesTheSongsAListenerExpects) {
  using audio_files::Tags;
  std::vector<Expected> expected;
  auto expect = [&expected](bool made, const Expected& song) {
    if (made)
      expected.push_back(song);
  };
  expect(audio_files::MakeMp3(Music("latin.mp3"), 2,
                              {"Café del Mar ", "Artiste Éclair", "Été"}),
         {"latin.mp3", 0, L"Café del Mar", L"Artiste Éclair", L"Été", 0, 2100,
          true, true});
  expect(audio_files::MakeMp3(Music("sub/cjk.mp3"), 1,
                              {"月亮代表我的心", "邓丽君", "经典"}),
         {"sub/cjk.mp3", 0, L"月亮代表我的心", L"邓丽君", L"经典", 0, 1100,
          true, true});
  expect(audio_files::MakeMp3(Music("No Tags.mp3"), 1, {}),
         {"No Tags.mp3", 0, L"No Tags", L"", L"", 0, 1100, true, true});
  bool gbk = audio_files::MakeMp3(Music("gbk.mp3"), 1, {});
  if (gbk) {
    std::string bytes = test_support::ReadFileString(Music("gbk.mp3"));
    ASSERT_TRUE(test_support::WriteFileBytes(
        Music("gbk.mp3"), bytes + Id3v1Tag("\xb8\xe8\xca\xd6", "Band")));
  }
  expect(gbk, {"gbk.mp3", 0, L"歌手", L"Band", L"Album", 0, 1100, true, true});
  expect(
      audio_files::MakeFlac(Music("青花瓷.flac"), 1,
                            {"青花瓷", "周杰伦", "我很忙"}),
      {"青花瓷.flac", 0, L"青花瓷", L"周杰伦", L"我很忙", 0, 1000, true, true});
  // ffmpeg writes UTF-8 into the WAVE INFO list, which names no encoding.
  expect(
      audio_files::MakeWithFfmpeg(Music("info.wav"), 1, {"Wave 标题", "", ""}),
      {"info.wav", 0, L"Wave 标题", L"", L"", 0, 1000, true, true});
  expect(audio_files::MakeWave(Music("plain.wav"), 1),
         {"plain.wav", 0, L"plain", L"", L"", 0, 1000, true, true});
  expect(audio_files::MakeWithFfmpeg(Music("aac.m4a"), 1,
                                     {"M4A 标题", "Artist", "Album"}),
         {"aac.m4a", 0, L"M4A 标题", L"Artist", L"Album", 0, 1000, true, true});
  expect(
      audio_files::MakeWithFfmpeg(Music("wma.wma"), 1, {"WMA title", "", ""}),
      {"wma.wma", 0, L"WMA title", L"", L"", 0, 1000, true, true});
  // Scans do not look for Ogg files; dropped on the window they are added.
  expect(audio_files::MakeOgg(Music("dropped.ogg"), 1, {"Ogg", "Vorbis", ""}),
         {"dropped.ogg", 0, L"Ogg", L"Vorbis", L"", 0, 1000, true, true});
  audio_files::MakeOgg(Music("scanned.ogg"), 1, {});

  // A sheet over an image: its three tracks, and not the image as a whole.
  if (audio_files::MakeFlac(Music("Image.flac"), 3, {"Image", "", ""})) {
    ASSERT_TRUE(test_support::WriteFileBytes(
        Music("Image.cue"),
        "PERFORMER \"乐队\"\r\nTITLE \"Live\"\r\nFILE \"Image.flac\" WAVE\r\n"
        "  TRACK 01 AUDIO\r\n    TITLE \"One\"\r\n    INDEX 01 00:00:00\r\n"
        "  TRACK 02 AUDIO\r\n    TITLE \"Two\"\r\n    INDEX 01 00:01:00\r\n"
        "  TRACK 03 AUDIO\r\n    TITLE \"三\"\r\n    INDEX 01 00:02:00\r\n"));
    // The last track takes its end from the file; its texts stay the
    // sheet's.
    expected.push_back(
        {"Image.flac", 1, L"One", L"乐队", L"", 0, 1000, false, true});
    expected.push_back(
        {"Image.flac", 2, L"Two", L"乐队", L"", 1000, 2000, false, true});
    expected.push_back(
        {"Image.flac", 3, L"三", L"乐队", L"", 2000, 3000, true, true});
  }

  // Files no tags can be read of keep their names; unreadable ones are
  // tried again at the next start, one that hangs the tag library is not.
  ASSERT_TRUE(test_support::WriteFileBytes(Music("empty.mp3"), ""));
  expected.push_back({"empty.mp3", 0, L"empty", L"", L"", 0, 0, false, false});
  ASSERT_TRUE(test_support::WriteFileBytes(Music("garbage.flac"),
                                           std::string(4096, 'g')));
  expected.push_back(
      {"garbage.flac", 0, L"garbage", L"", L"", 0, 0, false, false});
  ASSERT_TRUE(test_support::WriteFileBytes(
      Music("damaged.m4a"),
      test_support::ReadFileString(QIRVO_SOURCE_DIR "/core/songcenter/testdata/"
                                                    "tag_library_hang.m4a")));
  expected.push_back(
      {"damaged.m4a", 0, L"damaged", L"", L"", 0, 0, false, true});
  ASSERT_TRUE(test_support::WriteFileBytes(Music("notes.txt"), "not music"));
  ASSERT_TRUE(test_support::WriteFileBytes(Music("cover.jpg"), "\xff\xd8"));

  std::vector<long> ids = Import({"dropped.ogg"});
  Check(ids, expected);

  // A second import finds every song stored and makes none.
  EXPECT_EQ(ids, Import({"dropped.ogg"}));
  EXPECT_EQ(ids.back() + 1, center_->AddSongItem(nullptr));

  // The table gives the same songs at the next start.
  Close();
  Open();
  Check(ids, expected);
}

// The formats the player core reads through its codec module are added
// with their tags and lengths as the others are (FLAC, Ogg Vorbis, AAC and
// WMA above). The tag library knows no MIDI lengths and misreads those of
// the WavPack files Debian's encoder writes (as their first block's): the
// codec module gives them. A MIDI file has no tags: its name is its title.
TEST_F(LibraryImportTest, TheCodecModulesFormatsKeepTheirTags) {
  using audio_files::Tags;
  std::vector<Expected> expected;
  std::vector<std::string> dropped;
  auto expect = [&](bool made, const Expected& song) {
    ASSERT_TRUE(made) << song.file;
    expected.push_back(song);
    dropped.push_back(song.file);
  };
  expect(audio_files::MakeOpus(Music("opus.opus"), 2,
                               {"Opus 标题", "歌手", "专辑"}),
         {"opus.opus", 0, L"Opus 标题", L"歌手", L"专辑", 0, 2000, true, true});
  expect(audio_files::MakeWithFfmpeg(Music("lossless.alac.m4a"), 2,
                                     {"ALAC", "Artist", "Album"}),
         {"lossless.alac.m4a", 0, L"ALAC", L"Artist", L"Album", 0, 2000, true,
          true});
  expect(
      audio_files::MakeWavPack(Music("packed.wv"), 3,
                               {"WavPack 标题", "歌手", "专辑"}, true),
      {"packed.wv", 0, L"WavPack 标题", L"歌手", L"专辑", 0, 3000, true, true});
  // One the tag library does not recognise at all still gets its length.
  expect(audio_files::MakeWavPack(Music("mono.wv"), 2, {"Mono", "", ""}, false),
         {"mono.wv", 0, L"mono", L"", L"", 0, 2000, true, true});
  expect(audio_files::MakeMidi(Music("tune.mid"), 4),
         {"tune.mid", 0, L"tune", L"", L"", 0, 4000, false, true});
  Check(Import(dropped), expected);
}

}  // namespace
