#include "core/songcenter/song_item_center.h"

#include <stdint.h>
#include <unistd.h>

#include <limits>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "base/at_exit.h"
#include "base/message_loop.h"
#include "base/synchronization/waitable_event.h"
#include "base/utf_string_conversions.h"
#include "common/id_generater.h"
#include "common/main_message_loop.h"
#include "core/database/database_manager.h"
#include "core/database/database_test_util.h"
#include "gtest/gtest.h"
#include "sql/connection.h"
#include "support/blocking_call.h"
#include "support/file_bytes.h"
#include "support/temp_folder.h"
#include "support/thread_wakeups.h"

namespace {

using test_support::TempFolder;
using test_support::WriteFileBytes;

// Tags by file path, as a tag library would give them.
class FakeTagReader : public TagReader {
 public:
  typedef std::map<std::wstring, std::pair<Result, FileTags>> Files;
  explicit FakeTagReader(std::shared_ptr<Files> files)
      : files_(std::move(files)) {}
  Result ReadTags(const std::wstring& path, FileTags* tags) override {
    auto found = files_->find(path);
    if (found == files_->end())
      return kOpenFailed;
    *tags = found->second.second;
    return found->second.first;
  }

 private:
  std::shared_ptr<Files> files_;
};

// Draws an id from the process's id source as the center that owns it ends,
// after the center's thread ran what was queued: the last moment the
// center's own work can need one.
class SongCenterLastWorkReader : public FakeTagReader {
 public:
  SongCenterLastWorkReader(std::shared_ptr<Files> files,
                           std::shared_ptr<long> drawn)
      : FakeTagReader(std::move(files)), drawn_(std::move(drawn)) {}
  ~SongCenterLastWorkReader() override {
    *drawn_ = IdGenerater::GetInstance()->NewSongId();
  }

 private:
  std::shared_ptr<long> drawn_;
};

// A center whose thread a test can hold busy, as a long import holds it.
class HeldSongItemCenter : public SongItemCenter {
 public:
  using SongItemCenter::SongItemCenter;
  // Returns once the center's thread waits for |release|.
  void Hold(base::WaitableEvent* release) {
    base::WaitableEvent held(true, false);
    PostToSelf(FROM_HERE, baseutils::NewFunctionTask([&held, release] {
                 held.Signal();
                 release->Wait();
               }));
    held.Wait();
  }
};

// Holds the center's thread busy during its first batch, as the results
// being applied there keep it busy during an import, and tells when it is
// asked for its second.
class CenterHoldingReader : public FakeTagReader {
 public:
  CenterHoldingReader(std::shared_ptr<Files> files,
                      base::WaitableEvent* release,
                      base::WaitableEvent* second_batch)
      : FakeTagReader(std::move(files)),
        release_(release),
        second_batch_(second_batch) {}
  void ReadTagsBatch(const std::vector<std::wstring>& paths,
                     const std::function<bool()>& cancelled,
                     const BatchCallback& done) override {
    if (++batches_ == 1)
      center->Hold(release_);
    else if (batches_ == 2)
      second_batch_->Signal();
    FakeTagReader::ReadTagsBatch(paths, cancelled, done);
  }

  HeldSongItemCenter* center = nullptr;

 private:
  base::WaitableEvent* release_;
  base::WaitableEvent* second_batch_;
  int batches_ = 0;
};

class SongCenterRecorder : public SongInfoChangedObserver {
 public:
  void OnSongItemUpdated(long song_id, SongUpdateField field) override {
    updates.emplace_back(song_id, field);
  }
  std::vector<std::pair<long, int>> updates;
};

class SongItemCenterTest : public testing::Test {
 protected:
  SongItemCenterTest() : files_(std::make_shared<FakeTagReader::Files>()) {}

  void SetUp() override {
    qirvo::SetMainMessageLoop(&main_loop_);
    Open();
  }
  void TearDown() override {
    Close();
    main_loop_.RunAllPending();
    qirvo::SetMainMessageLoop(nullptr);
  }

  // A new process's view: fresh id counter, center and database manager.
  void Open() {
    exit_manager_ = std::make_unique<base::AtExitManager>();
    database_ = std::make_unique<DatabaseManager>();
    ASSERT_TRUE(database_->Init(folder_.WidePath("qirvo.db")));
    center_ = std::make_unique<HeldSongItemCenter>(
        database_.get(), std::make_unique<FakeTagReader>(files_));
    center_->AddObserver(&recorder_);
  }
  void Close() {
    if (!center_)
      return;
    center_->RemoveObserver(&recorder_);
    center_.reset();
    database_->Shutdown();
    database_.reset();
    exit_manager_.reset();
  }
  void Reopen() {
    Close();
    main_loop_.RunAllPending();
    Open();
  }

  long AddOnline(int music_id, int music_id2, const std::wstring& title) {
    return center_->AddSongItem([&](SongUpdateField field, void* value) {
      if (field == kSongFieldMusicId)
        *static_cast<int32_t*>(value) = music_id;
      else if (field == kSongFieldMusicId2)
        *static_cast<int32_t*>(value) = music_id2;
      else if (field == kSongFieldTitle)
        *static_cast<std::wstring*>(value) = title;
    });
  }

  std::wstring MakeFile(const std::string& name, const std::string& bytes) {
    EXPECT_TRUE(WriteFileBytes(folder_.Path(name), bytes));
    return folder_.WidePath(name);
  }

  SongItem Song(long id) {
    SongItem copy;
    EXPECT_TRUE(center_->GetSongItemCopy(id, &copy)) << id;
    return copy;
  }

  std::vector<long> Add(const std::wstring& path, bool check = true) {
    std::vector<long> ids;
    size_t count = 0;
    // Off the main loop, as the importer adds: the main loop is the UI's,
    // which may not wait for the center's thread.
    std::thread([&] {
      count = center_->AddLocalFile(path, &ids, check);
    }).join();
    EXPECT_EQ(count, ids.size());
    center_->WaitForIdle();
    return ids;
  }

  TempFolder folder_;
  MessageLoop main_loop_;
  std::shared_ptr<FakeTagReader::Files> files_;
  std::unique_ptr<base::AtExitManager> exit_manager_;
  std::unique_ptr<DatabaseManager> database_;
  std::unique_ptr<HeldSongItemCenter> center_;
  SongCenterRecorder recorder_;
};

TEST_F(SongItemCenterTest, IdsGrowFromTheLargestStoredOneAndAreFoundAgain) {
  // An empty table: the first song is 1.
  EXPECT_EQ(1, AddOnline(7, 0, L"first"));
  Close();
  {
    sql::Connection connection;
    ASSERT_TRUE(connection.Open(folder_.Path("qirvo.db")));
    ASSERT_TRUE(connection.Execute(
        "Insert Into SongItem(SongId,MusicId,Title) values(41,9,'gap');"
        "Insert Into SongItem(SongId,MusicId) values(0,1);"
        "Insert Into SongItem(SongId,MusicId) values(-5,2);"));
  }
  Open();
  EXPECT_EQ(42, AddOnline(7, 8, L"same music id"));
  EXPECT_EQ(L"gap", center_->FindSongItem(41)->Title);
  // Several copies in one call; an unknown id gives an empty record.
  std::vector<SongItem> copies = center_->GetSongItemCopies({41, 3, 42});
  ASSERT_EQ(3u, copies.size());
  EXPECT_EQ(L"gap", copies[0].Title);
  EXPECT_EQ(-1, copies[1].SongId);
  EXPECT_EQ(L"same music id", copies[2].Title);
  EXPECT_FALSE(center_->FindSongItem(0));
  EXPECT_FALSE(center_->FindSongItem(-5));

  long id = 0;
  // The later of two songs with one MusicId is the one found.
  EXPECT_TRUE(center_->FindSongItem(7, &id));
  EXPECT_EQ(42, id);
  EXPECT_TRUE(center_->FindSongItemByMusicId2(8, &id));
  EXPECT_EQ(42, id);
  EXPECT_FALSE(center_->FindSongItem(1, &id));
  EXPECT_EQ(-1, id);
  EXPECT_FALSE(center_->FindSongItemByMusicId2(9, nullptr));
}

TEST_F(SongItemCenterTest, UpdatesAreSavedAndToldFieldByField) {
  long id = AddOnline(0, 0, L"old");
  center_->UpdateSongItemStringValue(id, kSongFieldTitle, L"It's new");
  center_->UpdateSongItemIntegerValue(id, kSongFieldBitrate, 320);
  center_->UpdateSongItemIntegerValue(id, kSongFieldEndTime,
                                      std::numeric_limits<int32_t>::max());
  // Bits an update does not handle change and tell nothing.
  center_->UpdateSongItemIntegerValue(id, kSongFieldAlbum, 1);
  center_->UpdateSongItemStringValue(id, kSongFieldBitrate, L"1");
  center_->UpdateSongItemStringValue(id + 100, kSongFieldTitle, L"nobody");
  // Kept in memory only, but told.
  center_->UpdateSongItemIntegerValue(id, kSongFieldPlayable, 0);
  EXPECT_FALSE(Song(id).Playable);
  main_loop_.RunAllPending();
  EXPECT_EQ((std::vector<std::pair<long, int>>{{id, kSongFieldTitle},
                                               {id, kSongFieldBitrate},
                                               {id, kSongFieldEndTime},
                                               {id, kSongFieldPlayable}}),
            recorder_.updates);

  Reopen();
  SongItem song = Song(id);
  EXPECT_EQ(L"It's new", song.Title);
  EXPECT_EQ(320, song.Bitrate);
  EXPECT_EQ(std::numeric_limits<int32_t>::max(), song.EndTime);
  EXPECT_TRUE(song.Playable);
}

TEST_F(SongItemCenterTest, PathsAreComparedExactlyAndFollowARename) {
  const std::wstring path = MakeFile("Song.mp3", "x");
  std::vector<long> first = Add(path);
  ASSERT_EQ(1u, first.size());
  // Adding it again gives the same song, whatever the file is now.
  EXPECT_EQ(first, Add(path));
  std::vector<long> other_case = Add(folder_.WidePath("song.MP3"));
  ASSERT_EQ(1u, other_case.size());
  EXPECT_NE(first, other_case);

  // A download gives an online song its first path: found by it at once.
  long online = AddOnline(5, 0, L"online");
  const std::wstring downloaded = MakeFile("downloaded.mp3", "y");
  center_->UpdateSongItemStringValue(online, kSongFieldFileName, downloaded);
  EXPECT_EQ(std::vector<long>{online}, Add(downloaded));

  // Moving one song's file leaves another song of the old path in place.
  long twin = center_->AddSongItem([&](SongUpdateField field, void* value) {
    if (field == kSongFieldFileName)
      *static_cast<std::wstring*>(value) = path;
  });
  center_->UpdateSongItemStringValue(first[0], kSongFieldFileName, L"/moved");
  std::vector<long> ids;
  EXPECT_TRUE(center_->FindSongItem(L"/moved", &ids));
  EXPECT_EQ(first, ids);
  ids.clear();
  EXPECT_TRUE(center_->FindSongItem(path, &ids));
  EXPECT_EQ(std::vector<long>{twin}, ids);
}

TEST_F(SongItemCenterTest, WholeFileSongsTakeTheirFileNameThenTheirTags) {
  const std::wstring tagged =
      MakeFile("Tagged.Song.flac", std::string(10, 'f'));
  const std::wstring bare = MakeFile("Bare.wav", "w");
  const std::wstring broken = MakeFile("Broken.mp3", "b");
  FileTags tags;
  tags.title = L"Real title";
  tags.performer = L"歌手";
  tags.duration = L"183456.5";
  tags.bit_rate = L"128000";
  (*files_)[tagged] = {TagReader::kRead, tags};
  FileTags blank;
  blank.bit_rate = L"999";
  (*files_)[bare] = {TagReader::kRead, blank};
  (*files_)[broken] = {TagReader::kReaderFailed, FileTags()};

  long tagged_id = Add(tagged)[0];
  long bare_id = Add(bare)[0];
  long broken_id = Add(broken)[0];
  long missing_id = Add(folder_.WidePath("missing.mp3"))[0];

  SongItem song = Song(tagged_id);
  EXPECT_EQ(L"Real title", song.Title);
  EXPECT_EQ(L"歌手", song.Singer);
  EXPECT_EQ(L"", song.Album);
  EXPECT_EQ(L"flac", song.FileFormat);
  EXPECT_EQ(10, song.FileSize);
  EXPECT_EQ(183456, song.EndTime);
  EXPECT_EQ(128, song.Bitrate);
  EXPECT_EQ(kSongTagsRead, song.UpdateStatus);

  // Blank tags leave the file name as the title; 999 bit/s is 0 kbit/s.
  song = Song(bare_id);
  EXPECT_EQ(L"Bare", song.Title);
  EXPECT_EQ(0, song.Bitrate);
  EXPECT_EQ(kSongTagsRead, song.UpdateStatus);
  // A file that broke the reader keeps its name and is not tried again.
  song = Song(broken_id);
  EXPECT_EQ(L"Broken", song.Title);
  EXPECT_EQ(kSongTagsRead, song.UpdateStatus);
  // A missing file is skipped and waits for the next start.
  EXPECT_EQ(0, Song(missing_id).UpdateStatus);

  main_loop_.RunAllPending();
  std::vector<int> fields;
  for (const auto& update : recorder_.updates) {
    if (update.first == tagged_id)
      fields.push_back(update.second);
  }
  EXPECT_EQ(
      (std::vector<int>{kSongFieldTitle, kSongFieldSinger, kSongFieldEndTime,
                        kSongFieldBitrate, kSongFieldAll}),
      fields);

  // A file that failed to open is read at the next start.
  (*files_)[MakeFile("missing.mp3", "m")] = {TagReader::kRead, tags};
  Reopen();
  center_->LoadData();
  center_->WaitForIdle();
  EXPECT_EQ(L"Real title", Song(missing_id).Title);

  // Songs handed in with ids already present are left alone.
  std::vector<long> given = {99};
  EXPECT_EQ(1u, center_->AddLocalFile(tagged, &given, true));
  EXPECT_EQ(std::vector<long>{99}, given);
}

// The tag thread runs only when a stored or added song's tags are to be
// read: a start whose songs are all read, or have no file, leaves it unmade.
TEST_F(SongItemCenterTest, TheTagThreadStartsOnlyWithTagsToRead) {
  // The kernel keeps 15 characters of a thread's name.
  const char kTagThread[] = "Velk_UpdateTagI";
  const std::wstring tagged = MakeFile("Tagged.flac", "f");
  (*files_)[tagged] = {TagReader::kRead, FileTags()};
  AddOnline(7, 0, L"online");
  Add(tagged);
  Reopen();
  center_->LoadData();
  center_->WaitForIdle();
  EXPECT_FALSE(test_support::HasThreadNamed(getpid(), kTagThread));

  // A song whose file was missing waits for the next start's reading.
  const long missing_id = Add(folder_.WidePath("missing.mp3"))[0];
  FileTags tags;
  tags.title = L"Read at start";
  (*files_)[MakeFile("missing.mp3", "m")] = {TagReader::kRead, tags};
  Reopen();
  center_->LoadData();
  center_->WaitForIdle();
  EXPECT_TRUE(test_support::HasThreadNamed(getpid(), kTagThread));
  EXPECT_EQ(L"Read at start", Song(missing_id).Title);
}

TEST_F(SongItemCenterTest, CueSheetsBecomeTracksOfTheirAudioFile) {
  const std::string sheet_text =
      "PERFORMER \"Band\"\r\nTITLE \"Album\"\r\n"
      "FILE \"Image.flac\" WAVE\r\n"
      "  TRACK 01 AUDIO\r\n    TITLE \"One\"\r\n    INDEX 01 00:00:00\r\n"
      "  TRACK 02 AUDIO\r\n    TITLE \"Two\"\r\n    PERFORMER \"Guest\"\r\n"
      "    INDEX 00 03:58:00\r\n    INDEX 01 04:00:00\r\n";
  const std::wstring sheet = MakeFile("Album.cue", sheet_text);
  // The image does not exist yet: checked, nothing is added.
  EXPECT_TRUE(Add(sheet).empty());

  const std::wstring image = MakeFile("Image.flac", "image");
  FileTags tags;
  tags.title = L"Image title";
  tags.duration = L"300000";
  (*files_)[image] = {TagReader::kRead, tags};
  std::vector<long> tracks = Add(sheet);
  ASSERT_EQ(2u, tracks.size());
  SongItem one = Song(tracks[0]);
  EXPECT_EQ(L"One", one.Title);
  EXPECT_EQ(L"Band", one.Singer);
  EXPECT_EQ(image, one.FileName);
  EXPECT_EQ(L"flac", one.FileFormat);
  EXPECT_EQ(1, one.TrackIndex);
  EXPECT_EQ(0, one.StartTime);
  EXPECT_EQ(238000, one.EndTime);
  EXPECT_EQ(kSongTagsRead, one.UpdateStatus);
  // The last track's end comes from the file; its texts stay the sheet's.
  SongItem two = Song(tracks[1]);
  EXPECT_EQ(L"Two", two.Title);
  EXPECT_EQ(L"Guest", two.Singer);
  EXPECT_EQ(240000, two.StartTime);
  EXPECT_EQ(300000, two.EndTime);
  EXPECT_EQ(2, two.TrackIndex);

  // The sheet and the image are told apart; a second sheet over the same
  // image gives the stored tracks.
  EXPECT_EQ(tracks, Add(sheet));
  EXPECT_EQ(tracks, Add(MakeFile("Copy.CUE", sheet_text)));
  std::vector<long> whole = Add(image);
  ASSERT_EQ(1u, whole.size());
  EXPECT_NE(tracks[0], whole[0]);
  EXPECT_EQ(whole, Add(image));

  // Unchecked, tracks of a missing image are made too.
  EXPECT_EQ(2u, Add(MakeFile("Other.cue",
                             "FILE \"gone.ape\" WAVE\n"
                             "TRACK 1 AUDIO\nINDEX 01 00:00:00\n"
                             "TRACK 2 AUDIO\nINDEX 01 01:00:00\n"),
                    false)
                    .size());
}

// An import's rows and tag updates reach the database in batches. Every row
// is posted before the import returns (a query right after it sees them),
// and a write the database refuses costs that write alone: the other rows of
// its batch are kept, and tags whose save was refused are read again at the
// next start.
TEST_F(SongItemCenterTest, AnImportsRowsSurviveAWriteTheDatabaseRefuses) {
  // More files than one batch of rows holds.
  const int kFiles = 300;
  std::vector<std::wstring> paths;
  for (int i = 0; i < kFiles; ++i) {
    paths.push_back(MakeFile("f" + std::to_string(i) + ".mp3", "x"));
    FileTags tags;
    tags.title = L"T" + std::to_wstring(i);
    (*files_)[paths.back()] = {TagReader::kRead, tags};
  }
  const std::wstring row_refused = paths[7];
  const std::wstring tags_refused = paths[260];
  database_->SetStatementHookForTesting(
      [row_refused, tags_refused](const std::wstring& sql) {
        const bool insert = sql.compare(0, 6, L"Insert") == 0;
        if (sql.find(insert ? row_refused : tags_refused) != std::wstring::npos)
          throw std::runtime_error("the database refuses this write");
      });
  std::vector<std::vector<long>> ids;
  std::thread([&] { ids = center_->AddLocalFiles(paths, true); }).join();
  ASSERT_EQ(static_cast<size_t>(kFiles), ids.size());
  EXPECT_EQ(std::vector<int64_t>{kFiles - 1},
            database_test::QueryIntegers(database_.get(),
                                         L"Select Count(*) From SongItem"));
  center_->WaitForIdle();

  Reopen();
  center_->LoadData();
  center_->WaitForIdle();
  for (int i = 0; i < kFiles; ++i) {
    std::vector<long> found;
    const bool stored = center_->FindSongItem(paths[i], &found);
    EXPECT_EQ(paths[i] != row_refused, stored) << i;
    if (stored)
      EXPECT_EQ(L"T" + std::to_wstring(i), Song(found[0]).Title) << i;
  }
}

// The program's center ends with the at-exit manager, newest first. Adds
// still queued on its thread then run during its end and draw ids: the id
// source must outlive it. It went first (made later, by the first add), and
// a new one, made again by the next draw, began again at 1: the ids of songs
// already known.
TEST_F(SongItemCenterTest, WorkLeftAtExitDrawsIdsAboveEveryKnownOne) {
  Close();
  DatabaseManager database;
  ASSERT_TRUE(database.Init(folder_.WidePath("qirvo.db")));
  auto drawn = std::make_shared<long>(0);
  {
    base::AtExitManager exit_manager;
    auto* center = new SongItemCenter(
        &database, std::make_unique<SongCenterLastWorkReader>(files_, drawn));
    base::AtExitManager::RegisterCallback(
        [](void* made) { delete static_cast<SongItemCenter*>(made); }, center);
    std::vector<long> one, two;
    const std::wstring first = MakeFile("One.mp3", "x");
    const std::wstring second = MakeFile("Two.mp3", "x");
    std::thread([&] {
      center->AddLocalFile(first, &one, true);
      center->AddLocalFile(second, &two, true);
    }).join();
    ASSERT_EQ((std::vector<long>{1}), one);
    ASSERT_EQ((std::vector<long>{2}), two);
  }
  database.Shutdown();
  EXPECT_EQ(3, *drawn);
}

TEST_F(SongItemCenterTest, LookupsAndChangesAnswerWhileTheCenterIsBusy) {
  const std::wstring path = MakeFile("Song.mp3", "x");
  const long local = Add(path)[0];
  const long online = AddOnline(7, 8, L"online");
  main_loop_.RunAllPending();
  recorder_.updates.clear();
  base::WaitableEvent release(true, false);
  center_->Hold(&release);

  // Every lookup, a new song and a change answer while the center's thread
  // is held, as the window's paint must during an import. They run on a
  // thread of their own: were one to wait for the center, the rescue lets
  // its thread go and the call fails instead of hanging the test.
  long made = -1;
  SongItem copy;
  std::vector<long> by_path;
  long by_music_id = -1, by_music_id2 = -1;
  size_t visited = 0;
  test_support::BlockingCall calls(
      [&]() -> int64_t {
        made = AddOnline(9, 0, L"made");
        center_->UpdateSongItemStringValue(online, kSongFieldTitle, L"new");
        center_->GetSongItemCopy(online, &copy);
        center_->FindSongItem(path, &by_path);
        center_->FindSongItem(7, &by_music_id);
        center_->FindSongItemByMusicId2(8, &by_music_id2);
        center_->VisitSongItems({local, made, 999}, [&](const SongItem* song) {
          visited += song != nullptr;
        });
        return center_->FindSongItem(made) != nullptr &&
               center_->HasSongItems({local})[0] &&
               center_->FindSongItems({online})[0] != nullptr;
      },
      [&] { release.Signal(); });
  int64_t all_found = 0;
  ASSERT_TRUE(calls.Await(&all_found)) << "a call waited for the center";
  EXPECT_EQ(1, all_found);
  EXPECT_EQ(L"new", copy.Title);
  EXPECT_EQ(std::vector<long>{local}, by_path);
  EXPECT_EQ(online, by_music_id);
  EXPECT_EQ(online, by_music_id2);
  EXPECT_EQ(2u, visited);
  EXPECT_TRUE(recorder_.updates.empty());

  // Released, the center saves and tells what was done meanwhile.
  release.Signal();
  center_->WaitForIdle();
  main_loop_.RunAllPending();
  EXPECT_EQ((std::vector<std::pair<long, int>>{{online, kSongFieldTitle}}),
            recorder_.updates);
  Reopen();
  EXPECT_EQ(L"new", Song(online).Title);
  EXPECT_EQ(L"made", Song(made).Title);
}

// A large batch is read on while the center's thread is busy: its songs are
// looked up before the first file is read, not between the reader's slices
// (the helpers sat idle while a lookup waited behind the results applied).
TEST_F(SongItemCenterTest, ABatchIsReadOnWhileTheCenterIsBusy) {
  // Unreadable at first, so that the next start reads them in one batch.
  const int kSongs = 300;
  std::vector<std::wstring> paths;
  for (int i = 0; i < kSongs; ++i)
    paths.push_back(MakeFile("song" + std::to_string(i) + ".mp3", "x"));
  std::thread([&] { center_->AddLocalFiles(paths, true); }).join();
  center_->WaitForIdle();
  FileTags tags;
  tags.title = L"Read";
  for (const std::wstring& path : paths)
    (*files_)[path] = {TagReader::kRead, tags};

  Close();
  main_loop_.RunAllPending();
  exit_manager_ = std::make_unique<base::AtExitManager>();
  database_ = std::make_unique<DatabaseManager>();
  ASSERT_TRUE(database_->Init(folder_.WidePath("qirvo.db")));
  base::WaitableEvent release(true, false);
  base::WaitableEvent second_batch(true, false);
  auto reader =
      std::make_unique<CenterHoldingReader>(files_, &release, &second_batch);
  CenterHoldingReader* holding = reader.get();
  center_ =
      std::make_unique<HeldSongItemCenter>(database_.get(), std::move(reader));
  holding->center = center_.get();
  center_->AddObserver(&recorder_);
  center_->LoadData();

  test_support::BlockingCall second(
      [&]() -> int64_t {
        second_batch.Wait();
        return 1;
      },
      [&] { release.Signal(); });
  int64_t asked = 0;
  EXPECT_TRUE(second.Await(&asked)) << "the reading waited for the center";
  release.Signal();
  center_->WaitForIdle();
  for (const std::wstring& path : paths) {
    std::vector<long> ids;
    ASSERT_TRUE(center_->FindSongItem(path, &ids));
    EXPECT_EQ(L"Read", Song(ids[0]).Title) << path;
  }
}

#if !defined(NDEBUG)
using SongItemCenterDeathTest = SongItemCenterTest;

// The main loop is the UI's: a file's import asked there, where it would
// wait for the center's thread, ends the process at its check; the UI asks
// for the answer to be posted back.
TEST_F(SongItemCenterDeathTest, AFilesImportWaitedForOnTheMainLoopFails) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  const std::wstring path = MakeFile("Song.mp3", "x");
  std::vector<long> ids;
  EXPECT_DEATH(center_->AddLocalFile(path, &ids, true),
               "waits on the song center's thread");
  std::vector<long> replied;
  center_->AddLocalFileAndReply(
      path, true, [&](std::vector<long> got) { replied = std::move(got); });
  center_->WaitForIdle();
  main_loop_.RunAllPending();
  EXPECT_EQ(Add(path), replied);
  EXPECT_EQ(1u, replied.size());
}
#endif

}  // namespace
