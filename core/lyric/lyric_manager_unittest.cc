#include "core/lyric/lyric_manager.h"

#include <stdio.h>
#include <unistd.h>

#include "base/file_path.h"
#include "base/utf_string_conversions.h"
#include "common/path_util.h"
#include "core/lyric/lyric_parser.h"
#include "core/lyric/lyric_requests.h"
#include "core/lyric/lyric_writer.h"
#include "core/lyric/services_test_util.h"
#include "gtest/gtest.h"
#include "support/file_bytes.h"
#include "support/thread_wakeups.h"

namespace {

using service_standin::MediaServices;

// Drops the folder, so that the expected event texts do not depend on where the test folder lies.
std::string BaseName(const std::wstring& path) {
  return WideToUTF8(FilePath(path).BaseName().value());
}

// The space is part of the suffix: an automatic step logs "search_begin 7", the same step from the
// dialog "search_begin 7 manual".
std::string M(bool manual) {
  return manual ? " manual" : "";
}

// Turns each callback into one line of text, so that a test can compare order and arguments as
// strings. The log is borrowed and must outlive the recorder.
class LyricRecorder : public LyricEventObserver {
 public:
  explicit LyricRecorder(services_test::EventLog* log) : log_(log) {}

  void OnLyricSearchBegin(long song_id, bool manual) override {
    log_->Add("search_begin " + std::to_string(song_id) + M(manual));
  }
  // Logs only the number of hits; a failed search and one without hits both read "search_end 7 0".
  void OnLyricSearchEnd(long song_id,
                        const std::vector<LyricSearchItem>& hits,
                        bool manual) override {
    log_->Add("search_end " + std::to_string(song_id) + " " +
              std::to_string(hits.size()) + M(manual));
  }
  void OnLyricDownloadBegin(long song_id, bool manual) override {
    log_->Add("download_begin " + std::to_string(song_id) + M(manual));
  }
  // An empty path means that the download failed and is logged as "-", which keeps the field in
  // its place.
  void OnLyricDownloadEnd(long song_id,
                          const std::wstring& path,
                          bool manual) override {
    log_->Add("download_end " + std::to_string(song_id) + " " +
              (path.empty() ? "-" : BaseName(path)) + M(manual));
  }
  // Logs the number of lyric lines, or "null" when the file gave no lyric, so "loaded 7 0" and
  // "loaded 7 null" stay distinct.
  void OnLyricLoaded(long song_id,
                     std::shared_ptr<qirvo::Lyric> lyric,
                     bool manual) override {
    log_->Add("loaded " + std::to_string(song_id) + " " +
              (lyric ? std::to_string(lyric->lines.size()) : "null") +
              M(manual));
  }
  void OnOffsetChanged(long song_id, int32_t offset) override {
    log_->Add("offset " + std::to_string(song_id) + " " +
              std::to_string(offset));
  }

 private:
  services_test::EventLog* log_;
};

class LyricManagerTest : public testing::Test {
 protected:
  // The folder ends in a separator because the manager puts the file name directly behind it.
  LyricManagerTest()
      : lyric_folder_(UTF8ToWide(world_.folder.Path("lyrics")) + L"/"),
        recorder_(&log_) {
    // The lambda reads lyric_folder_ through this fixture at each call, so the manager must go
    // before that member does.
    manager_ = std::make_unique<LyricManager>(world_.songs.get(),
                                              [this] { return lyric_folder_; });
    manager_->AddObserver(&recorder_);
    // Three hits share title and artist. The first has no word times and the next two have, so
    // picking 2 shows both that 1 is passed over and that the search stops before 3. The text of 4
    // cannot be parsed.
    world_.media->AddLyric({1, "Moon", "Singer", false, "[00:01.00]lrc a"});
    world_.media->AddLyric(
        {2, "Moon", "Singer", true, "[ti:Moon]\n[00:01.00]<300>b<200>c"});
    world_.media->AddLyric({3, "Moon", "Singer", true, "[00:01.00]<100>c"});
    world_.media->AddLyric({4, "Sun", "Singer", false, "not a lyric"});
  }

  ~LyricManagerTest() override {
    // Only events since the last TakeEvents are left to print.
    if (HasFailure()) {
      for (const std::string& line : log_.lines)
        fprintf(stderr, "event: %s\n", line.c_str());
      for (const auto& request : world_.standin.requests())
        fprintf(stderr, "request: %s %d\n", request.target.c_str(),
                request.status);
    }
    // The observer is taken off while the manager still exists; the manager then goes while the
    // log, recorder and folder it works with are still there.
    manager_->RemoveObserver(&recorder_);
    manager_.reset();
  }

  // The events since the last call.
  std::vector<std::string> TakeEvents() {
    // The swap leaves the log empty, so a test can wait for the same event text a second time.
    std::vector<std::string> events;
    events.swap(log_.lines);
    return events;
  }

  // Raw bytes rather than decoded text, because the tests check the encoding and the byte order
  // mark.
  std::string Bytes(const std::wstring& path) {
    return test_support::ReadFileString(WideToUTF8(path));
  }

  // Members are built in this order and destroyed in reverse: the folder name needs the world, the
  // recorder needs the log, and the manager uses them all.
  services_test::ServicesWorld world_;
  std::wstring lyric_folder_;
  services_test::EventLog log_;
  LyricRecorder recorder_;
  std::unique_ptr<LyricManager> manager_;
};

// The desktop lyric asks as the program starts: a manager that never had a
// song answers without starting its thread.
TEST_F(LyricManagerTest, AManagerWithoutASongAnswersWithoutItsThread) {
  EXPECT_EQ(LyricManager::kIdle, manager_->GetLyricState(5));
  EXPECT_EQ(nullptr, manager_->GetLyric(5));
  // Linux keeps at most 15 characters of a thread name, so "LyricManagerThread" has to be looked
  // up in its cut form.
  EXPECT_FALSE(test_support::HasThreadNamed(getpid(), "LyricManagerThr"));
}

TEST_F(LyricManagerTest, NewSongSearchesDownloadsTheFirstWordTimedHitAndLoads) {
  const long song = world_.AddSong("Moon", "Singer");
  manager_->LoadLyric(song);
  const std::string id = std::to_string(song);
  // This is the last event of the chain, so the earlier ones are in the log by now.
  ASSERT_TRUE(log_.WaitFor("loaded " + id + " 1"));
  EXPECT_EQ(
      (std::vector<std::string>{"search_begin " + id, "search_end " + id + " 3",
                                "download_begin " + id,
                                "download_end " + id + " Singer-Moon-2.trc",
                                "loaded " + id + " 1"}),
      TakeEvents());
  EXPECT_EQ(LyricManager::kLoaded, manager_->GetLyricState(song));
  std::shared_ptr<qirvo::Lyric> lyric = manager_->GetLyric(song);
  ASSERT_TRUE(lyric);
  EXPECT_EQ(L"Moon", lyric->title);
  // The text "<300>b<200>c" gives one unit for each time tag, hence two.
  ASSERT_EQ(2u, lyric->lines[0]->units.size());
  const std::wstring path = lyric_folder_ + L"Singer-Moon-2.trc";
  EXPECT_EQ(path, world_.Song(song).LyricFile);
  // Saved as UTF-16LE without a mark.
  EXPECT_EQ(std::string("[\0t\0i\0", 6), Bytes(path).substr(0, 6));

  // Signed search with the song's fields; download with the hit's code.
  bool searched = false, downloaded = false;
  for (const auto& request : world_.standin.requests()) {
    if (request.path == "/lrc/search.do") {
      searched = true;
      EXPECT_TRUE(request.signature_ok);
      // The last parameter is the signature, already covered by signature_ok, so the comparison
      // stops one short of the end.
      EXPECT_EQ((service_standin::QueryParams{{"title", "Moon"},
                                              {"artist", "Singer"},
                                              {"trc", "1"},
                                              {"duration", "200000"}}),
                service_standin::QueryParams(request.params.begin(),
                                             request.params.end() - 1));
    } else if (request.path == "/down") {
      downloaded = true;
      EXPECT_EQ(200, request.status);
    }
  }
  EXPECT_TRUE(searched && downloaded);

  // Known to other songs only through the current one.
  EXPECT_EQ(LyricManager::kIdle, manager_->GetLyricState(song + 1));
  EXPECT_FALSE(manager_->GetLyric(song + 1));
  // The record's file loads next time without the service.
  manager_->LoadLyric(song);
  ASSERT_TRUE(log_.WaitFor("loaded " + id + " 1"));
  EXPECT_EQ(std::vector<std::string>{"loaded " + id + " 1"}, TakeEvents());
  EXPECT_EQ(1u, world_.standin.RequestCount("/lrc/search.do"));
}

// Neither hit has word times, so the fallback applies: hit 5 comes first and is saved with the
// extension .lrc.
TEST_F(LyricManagerTest, BestHitIsTheFirstWordTimedElseTheFirst) {
  world_.media->AddLyric({5, "Rain", "Singer", false, "[00:01.00]five"});
  world_.media->AddLyric({6, "Rain", "Singer", false, "[00:01.00]six"});
  const long song = world_.AddSong("Rain", "Singer");
  manager_->LoadLyric(song);
  ASSERT_TRUE(log_.WaitFor("download_end " + std::to_string(song) +
                           " Singer-Rain-5.lrc"));
}

TEST_F(LyricManagerTest, SearchWithoutHitsIsNotRepeatedForTheCurrentSong) {
  const long song = world_.AddSong("Nothing", "Nobody");
  const std::string id = std::to_string(song);
  manager_->LoadLyric(song);
  ASSERT_TRUE(log_.WaitFor("search_end " + id + " 0"));
  EXPECT_EQ(LyricManager::kSearchNothing, manager_->GetLyricState(song));
  // The song is still the current one and its search found nothing, so this call only puts the
  // state back to idle. The request count below stays at 1.
  manager_->LoadLyric(song);
  manager_->WaitForIdle();
  EXPECT_EQ(LyricManager::kIdle, manager_->GetLyricState(song));
  EXPECT_EQ(1u, world_.standin.RequestCount("/lrc/search.do"));
  // -1 is also the id the manager starts with, before it has had a song.
  manager_->LoadLyric(-1);
  manager_->WaitForIdle();
  EXPECT_EQ(LyricManager::kIdle, manager_->GetLyricState(song));
}

TEST_F(LyricManagerTest, FailedAnswersEndInTheirStates) {
  struct Case {
    const char* name;
    const char* path;
    service_standin::FaultKind fault;
    const char* event;
    LyricManager::LyricState state;
  };
  // The %s takes the song id, which is known only once the song has been added inside the loop.
  const Case cases[] = {
      {"search error status", "/lrc/search.do",
       service_standin::FaultKind::kStatus500, "search_end %s 0",
       LyricManager::kSearchNothing},
      {"search garbage", "/lrc/search.do", service_standin::FaultKind::kGarbage,
       "search_end %s 0", LyricManager::kSearchNothing},
      {"download error page", "/down", service_standin::FaultKind::kStatus500,
       "download_end %s -", LyricManager::kLyricDownloadFailed},
      {"download cut short", "/down", service_standin::FaultKind::kCutBody,
       "download_end %s -", LyricManager::kLyricDownloadFailed},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    service_standin::Fault fault;
    fault.kind = c.fault;
    fault.cut_at = 4;
    // The download cases need a working search, so they rely on the faults of the earlier rounds
    // being used up by the request they hit.
    world_.standin.AddFault(c.path, fault);
    // Each round needs a new song, because a search without hits is not repeated for the song that
    // is still current.
    const long song = world_.AddSong("Moon", "Singer");
    manager_->LoadLyric(song);
    // The longest pattern has 15 characters besides the id, and a long adds at most 20, so 64
    // leaves room.
    char event[64];
    snprintf(event, sizeof(event), c.event, std::to_string(song).c_str());
    ASSERT_TRUE(log_.WaitFor(event));
    manager_->WaitForIdle();
    EXPECT_EQ(c.state, manager_->GetLyricState(song));
    EXPECT_TRUE(world_.Song(song).LyricFile.empty());
  }
}

// The download itself succeeds, so the file is written and reported; only the parsing fails. The
// song record then drops the path, or the next load would meet the same unusable file.
TEST_F(LyricManagerTest, DownloadedTextThatIsNoLyricStaysButIsForgotten) {
  const long song = world_.AddSong("Sun", "Singer");
  const std::string id = std::to_string(song);
  manager_->LoadLyric(song);
  ASSERT_TRUE(log_.WaitFor("loaded " + id + " null"));
  EXPECT_TRUE(log_.Has("download_end " + id + " Singer-Sun-4.lrc"));
  EXPECT_EQ(LyricManager::kLoadNothing, manager_->GetLyricState(song));
  EXPECT_FALSE(Bytes(lyric_folder_ + L"Singer-Sun-4.lrc").empty());
  // The change to the record goes through the song center, which may still be busy after the lyric
  // event has arrived.
  world_.songs->WaitForIdle();
  EXPECT_TRUE(world_.Song(song).LyricFile.empty());
}

TEST_F(LyricManagerTest, RecordedFilesWithoutIdInTheLyricFolderGo) {
  ASSERT_TRUE(CreateDirectoryRecursive(lyric_folder_));
  const std::wstring old_file = lyric_folder_ + L"old.lrc";
  // An empty lyric will do here, since the file only has to exist to be removed.
  ASSERT_TRUE(
      qirvo::WriteLyricText(std::make_shared<qirvo::Lyric>(), old_file));
  // "old.lrc" holds no "-number", so its id is 0. Together with its place in the lyric folder this
  // makes the manager delete it and search anew.
  const long song = world_.AddSong("Moon", "Singer", 1000, old_file);
  manager_->LoadLyric(song);
  ASSERT_TRUE(log_.WaitFor("search_begin " + std::to_string(song)));
  EXPECT_FALSE(FileExists(old_file));

  // A file the listener picked elsewhere is theirs: it loads and stays.
  const std::wstring own = UTF8ToWide(world_.folder.Path("mine.lrc"));
  std::shared_ptr<qirvo::Lyric> lyric = std::make_shared<qirvo::Lyric>();
  // One line without units is enough to make the event end in 1.
  lyric->lines.push_back(std::make_shared<qirvo::LyricLine>());
  ASSERT_TRUE(qirvo::WriteLyricText(lyric, own));
  const long picked = world_.AddSong("Other", "Singer", 1000, own);
  manager_->LoadLyric(picked);
  ASSERT_TRUE(log_.WaitFor("loaded " + std::to_string(picked) + " 1"));
  EXPECT_TRUE(FileExists(own));

  // A recorded file that is gone is forgotten and searched for.
  const long gone = world_.AddSong("Nothing", "Singer", 1000,
                                   lyric_folder_ + L"Singer-Nothing-9.lrc");
  manager_->LoadLyric(gone);
  ASSERT_TRUE(log_.WaitFor("search_end " + std::to_string(gone) + " 0"));
  world_.songs->WaitForIdle();
  EXPECT_TRUE(world_.Song(gone).LyricFile.empty());
}

TEST_F(LyricManagerTest, OffsetChangesAndTheirSaving) {
  const long song = world_.AddSong("Moon", "Singer");
  const std::string id = std::to_string(song);
  manager_->LoadLyric(song);
  ASSERT_TRUE(log_.WaitFor("loaded " + id + " 1"));
  const std::wstring path = world_.Song(song).LyricFile;
  // Kept to show that saving an unchanged lyric leaves the file byte for byte as it was.
  const std::string downloaded = Bytes(path);

  // Unchanged: nothing is written.
  manager_->SaveChangedLyric(song);
  manager_->WaitForIdle();
  EXPECT_EQ(downloaded, Bytes(path));

  TakeEvents();
  // Changes add up: 0 + 500 = 500, then 500 + 500 = 1000. The third call names a song that is not
  // current and must have no effect.
  manager_->SetLyricOffset(song, 500);
  manager_->SetLyricOffset(song, 500);
  manager_->SetLyricOffset(song + 1, 500);
  ASSERT_TRUE(log_.WaitForCount(2));
  // Two events are already there; draining the lyric thread and then the main loop gives a wrong
  // third one the chance to show up.
  manager_->WaitForIdle();
  world_.RunPending();
  EXPECT_EQ((std::vector<std::string>{"offset " + id + " 500",
                                      "offset " + id + " 1000"}),
            TakeEvents());
  EXPECT_EQ(1000, manager_->GetLyric(song)->offset.load());

  manager_->SaveChangedLyric(song);
  manager_->WaitForIdle();
  const std::string saved = Bytes(path);
  // Unlike the downloaded file, a file written by the manager starts with the UTF-16LE byte order
  // mark.
  EXPECT_EQ("\xFF\xFE", saved.substr(0, 2));
  EXPECT_NE(std::string::npos,
            saved.find(qirvo::EncodeUtf16Le(L"[offset:1000]")));
  // A separate parser reads the offset from the disk, not from the lyric the manager holds in
  // memory.
  qirvo::LyricParser parser;
  EXPECT_EQ(1000, parser.Parse(path)->offset.load());

  // The offset goes back to the one found at load time, here 0, not to the 1000 just saved.
  manager_->SetLyricOffset(song, 0);
  ASSERT_TRUE(log_.WaitFor("offset " + id + " 0"));

  // Without a loaded lyric nothing moves.
  const long other = world_.AddSong("Nothing", "Nobody");
  // This search has no hits, so the song is current but has no lyric to shift.
  manager_->LoadLyric(other);
  ASSERT_TRUE(log_.WaitFor("search_end " + std::to_string(other) + " 0"));
  TakeEvents();
  manager_->SetLyricOffset(other, 500);
  manager_->WaitForIdle();
  world_.RunPending();
  EXPECT_TRUE(TakeEvents().empty());
}

TEST_F(LyricManagerTest, ManualStepsForTheSearchDialog) {
  const long song = world_.AddSong("Nothing", "Nobody");
  const std::string id = std::to_string(song);
  manager_->LoadLyric(song);
  ASSERT_TRUE(log_.WaitFor("search_end " + id + " 0"));
  TakeEvents();

  // A manual search leaves the state until its answer and downloads nothing.
  service_standin::Fault held;
  // Holding the answer opens a gap in which the state during a running manual search can be read.
  held.kind = service_standin::FaultKind::kHold;
  world_.standin.AddFault("/lrc/search.do", held);
  manager_->SearchLyric(song, L"Moon", L"Singer", 1000);
  manager_->WaitForIdle();
  EXPECT_EQ(LyricManager::kSearchNothing, manager_->GetLyricState(song));
  world_.standin.ReleaseHeld();
  ASSERT_TRUE(log_.WaitFor("search_end " + id + " 3 manual"));
  manager_->WaitForIdle();
  EXPECT_EQ(LyricManager::kSearchFound, manager_->GetLyricState(song));
  EXPECT_EQ(0u, world_.standin.RequestCount("/down"));

  // The picked hit is downloaded and loaded.
  LyricSearchItem item;
  // Filled by hand as the dialog would pass on a hit; artist, title, id and the word-time flag
  // together give the name "Singer-Moon-3.trc".
  item.id = 3;
  item.title = L"Moon";
  item.artist = L"Singer";
  item.trc = true;
  manager_->LoadLyricItem(song, item);
  ASSERT_TRUE(log_.WaitFor("loaded " + id + " 1 manual"));
  EXPECT_TRUE(log_.Has("download_end " + id + " Singer-Moon-3.trc manual"));

  // A picked file loads at once.
  TakeEvents();
  // The file exists because the step above has just downloaded it. The log was emptied first, as
  // the expected event has the same text as before.
  manager_->LoadLyricFile(song, lyric_folder_ + L"Singer-Moon-3.trc");
  ASSERT_TRUE(log_.WaitFor("loaded " + id + " 1 manual"));

  // A hit whose artist would leave the lyric folder stays in it.
  world_.media->AddLyric({7, "Moon", "../../x", false, "[00:01.00]x"});
  item.id = 7;
  // Each slash becomes "_", which turns "../../x" into ".._.._x"; the dots may stay, since without
  // a separator they are just part of the name.
  item.artist = L"../../x";
  item.trc = false;
  manager_->LoadLyricItem(song, item);
  ASSERT_TRUE(
      log_.WaitFor("download_end " + id + " .._.._x-Moon-7.lrc manual"));
  EXPECT_TRUE(FileExists(lyric_folder_ + L".._.._x-Moon-7.lrc"));
}

TEST_F(LyricManagerTest, DownloadForASongNoLongerCurrentIsSavedNotLoaded) {
  const long first = world_.AddSong("Moon", "Singer");
  const long second = world_.AddSong("Nothing", "Nobody");
  // The first song's lyric is held until the second song is current.
  service_standin::Fault held;
  held.kind = service_standin::FaultKind::kHold;
  world_.standin.AddFault("/down", held);
  manager_->LoadLyric(first);
  // The song may change only once the download is under way; changed earlier, the test would cover
  // a late search answer instead.
  ASSERT_TRUE(log_.WaitFor("download_begin " + std::to_string(first)));
  manager_->LoadLyric(second);
  manager_->WaitForIdle();
  world_.standin.ReleaseHeld();
  ASSERT_TRUE(log_.WaitFor("download_end " + std::to_string(first) +
                           " Singer-Moon-2.trc"));
  // The next check is for a missing event, so both the lyric thread and the main loop must have
  // run dry before it.
  manager_->WaitForIdle();
  world_.RunPending();
  EXPECT_FALSE(log_.Has("loaded " + std::to_string(first) + " 1"));
  world_.songs->WaitForIdle();
  // The path still goes into the first song's record, so its next load can use the file without
  // the service.
  EXPECT_EQ(lyric_folder_ + L"Singer-Moon-2.trc", world_.Song(first).LyricFile);
}

TEST(LyricManagerNamesTest, FilePathsAndTheirIds) {
  // Digits count up to the first other character, so "12x" gives 12, and "B" gives 0. In
  // "/a.b/AB-lrc" the only dot belongs to the folder, so the file name has no end mark for a
  // number.
  const struct {
    const wchar_t* path;
    int32_t id;
  } cases[] = {
      {L"/l/A-B-123.trc", 123},
      {L"/l/A-B-12x.lrc", 12},
      {L"/l/A-B.lrc", 0},
      {L"/l/AB.lrc", 0},
      {L"/a.b/AB-lrc", 0},
      {L"/l/AB", 0},
      // A dash in a folder's name is not the file's.
      {L"/tmp/test-4ab/old.lrc", 0},
      {L"/m-1/A-B-7.lrc", 7},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(WideToUTF8(c.path));
    EXPECT_EQ(c.id, LyricManager::GetLyricIdFromFileName(c.path));
  }
  LyricSearchItem item;
  item.id = 123;
  item.title = L"B";
  item.artist = L"A";
  // The flag is still at its default here, which gives .lrc; setting it below changes the
  // extension and nothing else.
  EXPECT_EQ(L"/l/A-B-123.lrc", LyricManager::MakeLyricFilePath(L"/l/", item));
  item.trc = true;
  EXPECT_EQ(L"/l/A-B-123.trc", LyricManager::MakeLyricFilePath(L"/l/", item));
}

TEST(LyricRequestsTest, DownloadCodeAndSearchParameters) {
  // The id fills the first eight hex digits: 123 is 7b.
  EXPECT_EQ("0000007b00000000", MakeLyricDownloadCode(L"", L"", 123));
  // The stand-in computes it on its own from UTF-8.
  EXPECT_EQ(service_standin::LyricDownloadCode("\xe6\x9c\x88\xe4\xba\xae",
                                               "Singer \xf0\x9f\x8e\xb5", 77),
            MakeLyricDownloadCode(L"\u6708\u4eae", L"Singer \U0001F3B5", 77));

  // An empty title and artist are left out, while trc and duration are sent even when unset. The
  // signature comes last, which the search check in the manager test relies on.
  LyricSearchRequest request;
  Qirvo_Net::HttpParams params;
  request.GetUrlParams(&params);
  ASSERT_EQ(3u, params.size());
  EXPECT_EQ("trc", params[0].first);
  EXPECT_EQ("0", params[0].second);
  EXPECT_EQ("duration", params[1].first);
  EXPECT_EQ("sign", params[2].first);

  LyricSearchResponse response;
  // Numbers are read up to the first other character, so "5x" gives 5, and a trc of 2 counts as
  // true. An entry without attributes still becomes an item, with id 0.
  response.ParseBody(
      "<lrc_list><lrc lrcID=\"5x\" title=\"t\" trc=\"2\"/><lrc/></lrc_list>");
  ASSERT_EQ(2u, response.items.size());
  EXPECT_EQ(5, response.items[0].id);
  EXPECT_TRUE(response.items[0].trc);
  EXPECT_TRUE(response.items[0].artist.empty());
  EXPECT_EQ(0, response.items[1].id);
}

}  // namespace
