// Online songs through the stand-in: the listen cache and its ".qirvo"
// files, seeks beyond the fetched bytes, the cache folder's limit, kept
// downloads that fail and are resumed, a download killed half-way.

#include "core/download/download_manager.h"

#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "base/threading/platform_thread.h"
#include "base/utf_string_conversions.h"
#include "common/code_page_util.h"
#include "common/log_output.h"
#include "common/path_util.h"
#include "core/download/cache_handler.h"
#include "core/download/download_handler.h"
#include "core/download/online_test_util.h"
#include "gtest/gtest.h"
#include "support/file_bytes.h"
#include "support/no_hang.h"
#include "support/poll.h"
#include "support/scoped_environment.h"
#include "support/temp_folder.h"

extern char** environ;

namespace {

using online_test::MakeMp3;
using online_test::OnlineWorld;
using service_standin::Fault;
using service_standin::FaultKind;

std::string FileText(const std::string& path) {
  std::vector<uint8_t> bytes = test_support::ReadFileBytes(path);
  return std::string(bytes.begin(), bytes.end());
}

off_t FileLength(const std::string& path) {
  struct stat info;
  return stat(path.c_str(), &info) == 0 ? info.st_size : -1;
}

std::string Id(long id) {
  return std::to_string(id);
}

// The world's settings with a transfer limit only a hang reaches. A
// transfer still running at the limit is asked again from where it got to,
// so the default 3 s, which a loaded machine's slowed transfer outlasts,
// would add requests to the exact lists these tests check.
DownloadManager::Settings NoRestarts(const OnlineWorld& world) {
  DownloadManager::Settings settings = world.DefaultSettings();
  settings.transfer_timeout_ms = test_support::kNoHangMs;
  return settings;
}

class DownloadManagerTest : public testing::Test {
 protected:
  void SetUp() override {
    world_ = std::make_unique<OnlineWorld>(folder_.path());
  }
  void TearDown() override { world_.reset(); }

  // A song of |seconds| served at "/files/NAME".
  std::string Serve(const std::string& name, double seconds, int frequency) {
    std::string bytes = MakeMp3(folder_.path(), name, seconds, frequency);
    world_->standin.AddFile("/files/" + name, bytes);
    return bytes;
  }

  std::vector<std::string> Ranges(const std::string& path) {
    std::vector<std::string> ranges;
    for (const auto& request : world_->standin.requests()) {
      if (request.path == path)
        ranges.push_back(request.range);
    }
    return ranges;
  }

  test_support::TempFolder folder_;
  std::unique_ptr<OnlineWorld> world_;
};

TEST_F(DownloadManagerTest, ACachedSongIsWrittenOnceAndReplaysWithoutServer) {
  const std::string bytes = Serve("a.mp3", 2.0, 440);
  const long a = world_->AddOnlineSong(4711, "a.mp3");
  world_->Open(NoRestarts(*world_));
  DownloadManager* manager = world_->manager.get();

  manager->DownloadForPlayOnline(a);
  ASSERT_TRUE(world_->events.WaitFor("cache_end " + Id(a) + " 0"));
  EXPECT_TRUE(world_->events.Has("cache_begin " + Id(a)));
  const std::string cache_file = world_->cache_folder + "/4711.qirvo";
  EXPECT_EQ(bytes, FileText(cache_file));
  EXPECT_EQ(std::vector<std::string>({"bytes=0-"}), Ranges("/files/a.mp3"));

  // A new run with the services gone plays the song from its cache file.
  world_->Close();
  world_->TakeServicesDown();
  world_->Open(NoRestarts(*world_));
  world_->events.lines.clear();
  manager = world_->manager.get();
  manager->DownloadForPlayOnline(a);
  ASSERT_TRUE(world_->events.WaitFor("cache_end " + Id(a) + " 0"));
  EXPECT_EQ(std::vector<std::string>(
                {"cache_begin " + Id(a), "cache_end " + Id(a) + " 0"}),
            world_->events.lines);
  manager->WaitForIdle();
  DownloadStreamPtr stream;
  manager->RunOnManagerAndWait(FROM_HERE, [&] {
    stream = manager->cache_handler()->FindDownloadStream(a);
  });
  ASSERT_TRUE(stream);
  EXPECT_EQ((std::map<uint32_t, uint32_t>{{0, bytes.size()}}),
            stream->GetRanges());
  std::string held(bytes.size(), '\0');
  EXPECT_EQ(bytes.size(), stream->Read(0, &held[0], bytes.size()));
  EXPECT_EQ(bytes, held);
}

TEST_F(DownloadManagerTest, EachPlayOfASongFetchesWithATaskOfItsOwn) {
  Serve("r.mp3", 2.0, 450);
  const long song = world_->AddOnlineSong(4800, "r.mp3");
  Fault fault;
  fault.kind = FaultKind::kStatus500;
  world_->standin.AddFault("/files/r.mp3", fault);
  world_->Open();
  DownloadManager* manager = world_->manager.get();
  manager->DownloadForPlayOnline(song, 7);
  ASSERT_TRUE(world_->events.WaitFor("cache_end " + Id(song) + " 1"));
  manager->DownloadForPlayOnline(song, 8);
  // The second start stops the first's task (a "cache_end" of request 7)
  // before its own fetch ends.
  const std::vector<DownloadTaskPtr>& ends = world_->events.cache_end_tasks;
  ASSERT_TRUE(world_->events.WaitUntil(
      [&] { return !ends.empty() && ends.back()->PlayRequest == 8; }));
  EXPECT_EQ("cache_end " + Id(song) + " 0", world_->events.lines.back());
  // A report of the first fetch read after the second start still names
  // the request it was of.
  EXPECT_EQ(7, ends.front()->PlayRequest);
  EXPECT_EQ(8, ends.back()->PlayRequest);
}

// The log lines of a task name the address fetched (they once read the
// address's narrow bytes as wide text, past their end).
class DownloadTaskLogLines : public qirvo::LogOutput {
 public:
  DownloadTaskLogLines() { qirvo::SetLogOutput(this); }
  ~DownloadTaskLogLines() override { qirvo::SetLogOutput(nullptr); }
  bool IsEnabled() override { return true; }
  void Write(const qirvo::LogRecord& record) override {
    std::lock_guard<std::mutex> hold(lock_);
    texts_.push_back(record.text());
  }
  bool Holds(const std::wstring& part) {
    std::lock_guard<std::mutex> hold(lock_);
    for (const std::wstring& text : texts_) {
      if (text.find(part) != std::wstring::npos)
        return true;
    }
    return false;
  }

 private:
  std::mutex lock_;
  std::vector<std::wstring> texts_;
};

TEST_F(DownloadManagerTest, AFetchsLogLineNamesItsAddress) {
  DownloadTaskLogLines log;
  Serve("logged.mp3", 1.0, 500);
  const long song = world_->AddOnlineSong(4900, "logged.mp3");
  world_->Open();
  world_->manager->DownloadForPlayOnline(song);
  ASSERT_TRUE(world_->events.WaitFor("cache_end " + Id(song) + " 0"));
  EXPECT_TRUE(log.Holds(L"/files/logged.mp3"));
}

TEST_F(DownloadManagerTest, ASeekFarBeyondTheFetchRestartsItThere) {
  const std::string bytes = Serve("long.mp3", 20.0, 330);
  const long song = world_->AddOnlineSong(5000, "long.mp3");
  // Slower than real time (16 KiB/s of audio).
  world_->standin.SetFilePacing(12 * 1024);
  world_->Open(NoRestarts(*world_));
  DownloadManager* manager = world_->manager.get();
  manager->DownloadForPlayOnline(song);
  ASSERT_TRUE(world_->events.WaitFor("cache_begin " + Id(song)));

  // Within the cached prefix, or up to 6143 bytes beyond the fetch point,
  // the fetch goes on.
  manager->SetCachePosition(song, 0);
  manager->WaitForIdle();
  EXPECT_EQ(1u, world_->standin.RequestCount("/files/long.mp3"));

  const uint32_t far = 200000;
  world_->standin.SetFilePacing(0);
  manager->SetCachePosition(song, far);
  ASSERT_TRUE(world_->standin.WaitForRequests("/files/long.mp3", 2));
  EXPECT_EQ("bytes=200000-", Ranges("/files/long.mp3")[1]);
  // The old fetch ended as stopped, not as failed.
  ASSERT_TRUE(world_->events.WaitFor("cache_end " + Id(song) + " 0"));
  EXPECT_FALSE(world_->events.Has("cache_end " + Id(song) + " 1"));

  DownloadStreamPtr stream;
  manager->RunOnManagerAndWait(FROM_HERE, [&] {
    stream = manager->cache_handler()->FindDownloadStream(song);
  });
  ASSERT_TRUE(stream);
  // The restarted fetch's end is a second "cache_end"; the main loop's run
  // that brought the first may have brought it too.
  const std::string end = "cache_end " + Id(song) + " 0";
  ASSERT_TRUE(world_->events.WaitUntil([&] {
    return std::count(world_->events.lines.begin(), world_->events.lines.end(),
                      end) == 2;
  }));
  EXPECT_EQ(bytes.size() - far, stream->GetAvailableFrom(far));
  std::string tail(bytes.size() - far, '\0');
  stream->Read(far, &tail[0], tail.size());
  EXPECT_EQ(bytes.substr(far), tail);
  // Not fetched whole from its first byte: no cache file.
  EXPECT_EQ(-1, FileLength(world_->cache_folder + "/5000.qirvo"));
}

TEST_F(DownloadManagerTest, TheCacheFolderStaysBelowItsLimit) {
  std::vector<long> songs;
  size_t size = 0;
  for (int i = 0; i < 4; ++i) {
    const std::string name = "c" + Id(i) + ".mp3";
    size = Serve(name, 2.0, 300 + 100 * i).size();
    songs.push_back(world_->AddOnlineSong(6000 + i, name));
  }
  const std::string notes = world_->cache_folder + "/notes.txt";
  ASSERT_TRUE(test_support::WriteFileBytes(notes, std::string(100000, 'n')));
  DownloadManager::Settings settings = world_->DefaultSettings();
  settings.cache_limit = static_cast<int64_t>(size * 2 + size / 2);
  world_->Open(settings);
  DownloadManager* manager = world_->manager.get();

  for (long song : songs) {
    manager->DownloadForPlayOnline(song);
    ASSERT_TRUE(world_->events.WaitFor("cache_end " + Id(song) + " 0"));
    manager->WaitForIdle();
    int64_t total = 0;
    ComputeDirectorySize(
        UTF8ToWide(world_->cache_folder),
        [&](const std::wstring& path, const file_util::FileInfo& info) {
          if (path.size() > 6 && path.substr(path.size() - 6) == L".qirvo")
            total += info.size;
        });
    EXPECT_LE(total, settings.cache_limit);
  }
  // The two newest stay; the folder's other files are not the cache's.
  EXPECT_EQ(-1, FileLength(world_->cache_folder + "/6000.qirvo"));
  EXPECT_EQ(static_cast<off_t>(size),
            FileLength(world_->cache_folder + "/6003.qirvo"));
  EXPECT_EQ(100000, FileLength(notes));

  world_->events.lines.clear();
  manager->CleanCached();
  ASSERT_TRUE(world_->events.WaitFor("clean_end"));
  EXPECT_EQ("clean_begin", world_->events.lines.front());
  EXPECT_EQ(4u, world_->events.lines.size());  // begin, two files, end
  EXPECT_EQ(100000, FileLength(notes));
}

TEST_F(DownloadManagerTest, FailedTransfersEndAsFailuresAndResumeLater) {
  struct Case {
    const char* name;
    FaultKind kind;
    size_t cut_at;
  };
  const Case cases[] = {
      {"short", FaultKind::kCutBody, 10000},
      {"closed", FaultKind::kCloseEarly, 0},
      {"error", FaultKind::kStatus500, 0},
      {"silent", FaultKind::kNeverAnswer, 0},
  };
  std::vector<std::string> files;
  std::vector<long> songs;
  int music_id = 7000;
  for (const Case& c : cases) {
    const std::string name = std::string(c.name) + ".mp3";
    files.push_back(Serve(name, 2.0, 500));
    songs.push_back(world_->AddOnlineSong(music_id++, name));
    Fault fault;
    fault.kind = c.kind;
    fault.cut_at = c.cut_at;
    world_->standin.AddFault("/files/" + name, fault);
  }
  // Only the silent server's first request gets a limit it can reach.
  std::atomic<int> limit_ms{test_support::kNoHangMs};
  const DownloadManager::Settings settings = NoRestarts(*world_);
  world_->Open(DownloadManager::SettingsSource([&limit_ms, settings] {
    DownloadManager::Settings now = settings;
    now.transfer_timeout_ms = limit_ms;
    return now;
  }));
  DownloadManager* manager = world_->manager.get();
  for (size_t i = 0; i < songs.size(); ++i) {
    limit_ms = cases[i].kind == FaultKind::kNeverAnswer
                   ? 3000
                   : test_support::kNoHangMs;
    manager->DownloadSong(songs[i]);
    ASSERT_TRUE(world_->events.WaitFor("end " + Id(songs[i]) + " 1"))
        << cases[i].name;
    DownloadTaskPtr task = manager->FindDownloadTask(songs[i]);
    ASSERT_TRUE(task);
    EXPECT_EQ(kDownloadPaused, task->State) << cases[i].name;
    EXPECT_FALSE(task->IsComplete()) << cases[i].name;
  }
  // The short body's bytes were kept and the retry asks for the rest.
  const std::string partial =
      world_->download_folder + "/" + Id(7000) + ".qirvo.dl!";
  EXPECT_EQ(10000, FileLength(partial));

  limit_ms = test_support::kNoHangMs;
  for (size_t i = 0; i < songs.size(); ++i) {
    manager->Start(songs[i]);
    ASSERT_TRUE(world_->events.WaitFor("end " + Id(songs[i]) + " 0"))
        << cases[i].name;
    DownloadTaskPtr task = manager->FindDownloadTask(songs[i]);
    ASSERT_TRUE(task->IsComplete()) << cases[i].name;
    EXPECT_EQ(files[i], FileText(WideToUtf8(task->FilePath))) << cases[i].name;
    EXPECT_EQ(
        world_->download_folder + "/singer - song " + Id(7000 + i) + ".mp3",
        WideToUtf8(task->FilePath));
  }
  EXPECT_EQ("bytes=10000-", Ranges("/files/short.mp3").back());
  EXPECT_EQ(0, manager->GetDownloadingCount());
}

TEST_F(DownloadManagerTest, AFullDiskFailsTheDownloadAndLosesNothing) {
  const std::string bytes = Serve("full.mp3", 2.0, 560);
  const long song = world_->AddOnlineSong(7100, "full.mp3");
  // The download's file takes no byte.
  const std::string partial = world_->download_folder + "/7100.qirvo.dl!";
  ASSERT_EQ(0, symlink("/dev/full", partial.c_str()));
  world_->Open();
  DownloadManager* manager = world_->manager.get();
  manager->DownloadSong(song);
  ASSERT_TRUE(world_->events.WaitFor("end " + Id(song) + " 1"));
  EXPECT_FALSE(world_->events.Has("end " + Id(song) + " 0"));
  DownloadTaskPtr task = manager->FindDownloadTask(song);
  ASSERT_TRUE(task);
  EXPECT_FALSE(task->IsComplete());
  EXPECT_EQ(1, manager->GetDownloadingCount());

  // Room again: the retry completes the song.
  ASSERT_EQ(0, unlink(partial.c_str()));
  manager->Start(song);
  ASSERT_TRUE(world_->events.WaitFor("end " + Id(song) + " 0"));
  EXPECT_EQ(bytes, FileText(WideToUtf8(task->FilePath)));
}

// What a download counts must be in its file before it is finished: a
// partial file that lost bytes behind the task's back (cut by another
// program while the transfer waited) ends the download as a failure, kept
// under its temporary name, its row counting what the file holds.
TEST_F(DownloadManagerTest, AFileShorterThanItsCountIsNeverFinished) {
  const std::string bytes = Serve("cut.mp3", 2.0, 580);
  const long song = world_->AddOnlineSong(7110, "cut.mp3");
  const size_t resumed_at = bytes.size() / 4, gate = bytes.size() / 2;
  // Cut short first, so that the next transfer resumes: it appends to its
  // file, where a cut is not filled in again.
  Fault cut;
  cut.kind = FaultKind::kCutBody;
  cut.cut_at = resumed_at;
  world_->standin.AddFault("/files/cut.mp3", cut);
  // Paced, so that the gate holds the resumed transfer half-way.
  world_->standin.SetFilePacing(512 * 1024);
  world_->standin.SetFileGate(gate);
  world_->Open(NoRestarts(*world_));
  DownloadManager* manager = world_->manager.get();
  manager->DownloadSong(song);
  ASSERT_TRUE(world_->events.WaitFor("end " + Id(song) + " 1",
                                     test_support::kNoHangMs));
  world_->events.lines.clear();
  manager->Start(song);
  const std::string partial = world_->download_folder + "/7110.qirvo.dl!";
  ASSERT_TRUE(test_support::PollUntil(
      [&] { return FileLength(partial) >= static_cast<off_t>(gate); }));
  const size_t kept = (resumed_at + gate) / 2;
  ASSERT_EQ(0, truncate(partial.c_str(), static_cast<off_t>(kept)));
  world_->standin.SetFileGate(std::string::npos);

  auto ends = [this] {
    std::vector<std::string> found;
    for (const std::string& line : world_->events.lines) {
      if (line.compare(0, 4, "end ") == 0)
        found.push_back(line);
    }
    return found;
  };
  ASSERT_TRUE(world_->events.WaitUntil([&] { return !ends().empty(); },
                                       test_support::kNoHangMs));
  EXPECT_EQ(std::vector<std::string>({"end " + Id(song) + " 1"}), ends());
  // The rest of the song went after what the cut left.
  const off_t held = static_cast<off_t>(kept + bytes.size() - gate);
  EXPECT_EQ(held, FileLength(partial));
  EXPECT_EQ(-1, FileLength(WideToUtf8(manager->GetDownloadFinalPath(song))));
  DownloadTaskPtr task = manager->FindDownloadTask(song);
  ASSERT_TRUE(task);
  EXPECT_EQ(partial, WideToUtf8(task->FilePath));
  EXPECT_EQ(held, static_cast<off_t>(task->Size));
  EXPECT_FALSE(task->IsComplete());
  const std::vector<std::string> ranges = Ranges("/files/cut.mp3");
  ASSERT_EQ(2u, ranges.size());
  EXPECT_EQ("bytes=" + std::to_string(resumed_at) + "-", ranges[1]);
}

TEST_F(DownloadManagerTest, ABrokenCacheFileIsFetchedAgain) {
  struct Case {
    const char* name;
    size_t keep;  // bytes left of the cache file
  };
  const Case cases[] = {{"truncated", 5000}, {"emptied", 0}};
  std::vector<std::string> files;
  std::vector<long> songs;
  for (size_t i = 0; i < 2; ++i) {
    const std::string name = std::string(cases[i].name) + ".mp3";
    files.push_back(Serve(name, 1.5, 700 + 50 * static_cast<int>(i)));
    songs.push_back(world_->AddOnlineSong(7200 + static_cast<int>(i), name));
  }
  world_->Open(NoRestarts(*world_));
  for (long song : songs) {
    world_->manager->DownloadForPlayOnline(song);
    ASSERT_TRUE(world_->events.WaitFor("cache_end " + Id(song) + " 0"));
    world_->manager->WaitForIdle();
  }
  world_->Close();
  for (size_t i = 0; i < 2; ++i) {
    const std::string path =
        world_->cache_folder + "/" + Id(7200 + static_cast<int>(i)) + ".qirvo";
    ASSERT_EQ(0, truncate(path.c_str(), static_cast<off_t>(cases[i].keep)));
  }

  world_->Open(NoRestarts(*world_));
  for (size_t i = 0; i < 2; ++i) {
    SCOPED_TRACE(cases[i].name);
    const long song = songs[i];
    world_->events.lines.clear();
    world_->manager->DownloadForPlayOnline(song);
    ASSERT_TRUE(world_->events.WaitFor("cache_end " + Id(song) + " 0"));
    world_->manager->WaitForIdle();
    const std::string file = "/files/" + std::string(cases[i].name) + ".mp3";
    EXPECT_EQ(2u, world_->standin.RequestCount(file));
    DownloadStreamPtr stream;
    DownloadManager* manager = world_->manager.get();
    manager->RunOnManagerAndWait(FROM_HERE, [&] {
      stream = manager->cache_handler()->FindDownloadStream(song);
    });
    ASSERT_TRUE(stream);
    EXPECT_EQ(files[i].size(), stream->GetAvailableFrom(0));
    EXPECT_EQ(files[i], FileText(world_->cache_folder + "/" +
                                 Id(7200 + static_cast<int>(i)) + ".qirvo"));
  }
}

TEST_F(DownloadManagerTest, AddingSongsReportsInOrderAndTheIteratorWalksThem) {
  Serve("one.mp3", 1.0, 400);
  const long one = world_->AddOnlineSong(7300, "one.mp3");
  // Known to the song table, but without any URL at the services.
  const long lost =
      world_->songs->AddSongItem([](SongUpdateField field, void* value) {
        if (field == kSongFieldMusicId)
          *static_cast<int32_t*>(value) = 7399;
      });
  world_->Open();
  DownloadManager* manager = world_->manager.get();
  std::shared_ptr<Iterator<DownloadTask>> empty =
      manager->GetDownloadTaskIterator();
  empty->First();
  EXPECT_TRUE(empty->IsDone());

  // The task's own start ("begin") may be recorded in the same turn of the
  // loop as the last adding report: only the adding reports are compared.
  auto through_adding = [this] {
    const std::vector<std::string>& lines = world_->events.lines;
    auto end = std::find(lines.begin(), lines.end(), "added 2 -1");
    return std::vector<std::string>(lines.begin(),
                                    end == lines.end() ? end : end + 1);
  };
  world_->events.lines.clear();
  manager->DownloadSong(one);
  ASSERT_TRUE(world_->events.WaitFor("added 2 -1"));
  EXPECT_EQ(std::vector<std::string>(
                {"added 0 -1", "added 1 " + Id(one), "status " + Id(one) + " 5",
                 "status " + Id(one) + " 0", "status " + Id(one) + " 1",
                 "added 2 -1"}),
            through_adding());
  ASSERT_TRUE(world_->events.WaitFor("end " + Id(one) + " 0"));

  world_->events.lines.clear();
  manager->DownloadSong(lost);
  ASSERT_TRUE(world_->events.WaitFor("added 2 -1"));
  EXPECT_EQ(std::vector<std::string>({"added 0 -1", "added 1 " + Id(lost),
                                      "status " + Id(lost) + " 5",
                                      "status " + Id(lost) + " 0",
                                      "end " + Id(lost) + " 1", "added 2 -1"}),
            through_adding());

  std::vector<long> walked;
  std::shared_ptr<Iterator<DownloadTask>> it =
      manager->GetDownloadTaskIterator();
  for (it->First(); !it->IsDone(); it->Next())
    walked.push_back(it->CurrentItem()->SongId);
  EXPECT_EQ(std::vector<long>({one, lost}), walked);
  EXPECT_EQ(1, manager->GetDownloadingCount());
}

TEST_F(DownloadManagerTest, TaskFilesAreNamedFromTheSong) {
  struct Case {
    const char* name;
    int music_id;
    const wchar_t* singer;
    const wchar_t* title;
    const char* cache;
    const char* temporary;
    const char* final_name;
  };
  const Case cases[] = {
      {"music id", 4711, L"S", L"T", "4711.qirvo", "4711.qirvo.dl!",
       "S - T.mp3"},
      {"reserved characters", 0, L"A/B", L"C?", "A B - C .mp3.qirvo",
       "A B - C .mp3.qirvo.dl!", "A B - C .mp3"},
      {"only reserved", 0, L"?", L"*", "  -  .mp3.qirvo", "  -  .mp3.qirvo.dl!",
       "  -  .mp3"},
      {"all nine", 0, L"/\\:?*\"<>|", L"x", "          - x.mp3.qirvo",
       "          - x.mp3.qirvo.dl!", "          - x.mp3"},
  };
  world_->Open();
  DownloadManager* manager = world_->manager.get();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const long song =
        world_->songs->AddSongItem([&c](SongUpdateField field, void* value) {
          if (field == kSongFieldMusicId)
            *static_cast<int32_t*>(value) = c.music_id;
          else if (field == kSongFieldSinger)
            *static_cast<std::wstring*>(value) = c.singer;
          else if (field == kSongFieldTitle)
            *static_cast<std::wstring*>(value) = c.title;
          else if (field == kSongFieldFileFormat)
            *static_cast<std::wstring*>(value) = L"mp3";
        });
    EXPECT_EQ(world_->cache_folder + "/" + c.cache,
              WideToUtf8(manager->GetCachePath(song)));
    EXPECT_EQ(world_->download_folder + "/" + c.temporary,
              WideToUtf8(manager->GetDownloadTempPath(song)));
    EXPECT_EQ(world_->download_folder + "/" + c.final_name,
              WideToUtf8(manager->GetDownloadFinalPath(song)));
  }
}

TEST_F(DownloadManagerTest, TasksAreOrderedByCreationWithoutTies) {
  world_->Open();
  DownloadManager* manager = world_->manager.get();
  int64_t last = 0;
  for (int i = 0; i < 1000; ++i) {
    DownloadTaskPtr task =
        manager->CreateTask(kDownloadTaskDownload, 1, nullptr);
    ASSERT_GT(task->AddTime, last);
    last = task->AddTime;
  }
}

// Holds the first settings read of an HTTP worker (the time-out step of a
// transfer) until the test lets it go.
class WorkerHold {
 public:
  DownloadManager::SettingsSource Around(DownloadManager::Settings settings) {
    return [this, settings] {
      const char* thread = base::PlatformThread::GetName();
      if (thread && strncmp(thread, "CURLThread", 10) == 0) {
        std::unique_lock<std::mutex> hold(lock_);
        if (!reached_) {
          reached_ = true;
          changed_.notify_all();
          changed_.wait(hold, [this] { return released_; });
        }
      }
      return settings;
    };
  }
  bool WaitUntilReached() {
    std::unique_lock<std::mutex> hold(lock_);
    return changed_.wait_for(hold, std::chrono::seconds(60),
                             [this] { return reached_; });
  }
  void Release() {
    std::lock_guard<std::mutex> hold(lock_);
    released_ = true;
    changed_.notify_all();
  }

 private:
  std::mutex lock_;
  std::condition_variable changed_;
  bool reached_ = false;
  bool released_ = false;
};

TEST_F(DownloadManagerTest, AStopDuringATimeOutRestartEndsTheTransfer) {
  const std::string bytes = Serve("t.mp3", 3.0, 660);
  const long song = world_->AddOnlineSong(8100, "t.mp3");
  // The first request times out with a fifth of the song on disk.
  world_->standin.SetFilePacing(static_cast<int>(bytes.size() / 5));
  WorkerHold hold;
  DownloadManager::Settings settings = world_->DefaultSettings();
  settings.transfer_timeout_ms = 1000;
  world_->Open(hold.Around(settings));
  DownloadManager* manager = world_->manager.get();
  manager->DownloadSong(song);
  ASSERT_TRUE(hold.WaitUntilReached());
  // The owner stops the song while the worker decides on a restart.
  manager->Stop(song);
  manager->WaitForIdle();
  ASSERT_TRUE(world_->events.WaitFor("end " + Id(song) + " 0"));
  world_->standin.SetFilePacing(0);
  hold.Release();

  // A restart of the stopped transfer would still run: the song could not
  // start again, and it would move its short file to the final name.
  world_->events.lines.clear();
  manager->Start(song);
  ASSERT_TRUE(world_->events.WaitFor("end " + Id(song) + " 0"));
  DownloadTaskPtr task = manager->FindDownloadTask(song);
  ASSERT_TRUE(task->IsComplete());
  EXPECT_EQ(bytes, FileText(WideToUtf8(task->FilePath)));
  EXPECT_EQ(world_->download_folder + "/singer - song 8100.mp3",
            WideToUtf8(task->FilePath));
}

TEST_F(DownloadManagerTest, TheManagerEndsWhileALimitedDownloadWaits) {
  const std::string bytes = Serve("l.mp3", 30.0, 680);
  const long song = world_->AddOnlineSong(8200, "l.mp3");
  DownloadManager::Settings settings = NoRestarts(*world_);
  settings.max_speed_index = 1;  // 50 KiB/s: blocks wait for the limiter
  world_->Open(settings);
  world_->manager->DownloadSong(song);
  ASSERT_TRUE(world_->events.WaitFor("begin " + Id(song)));
  // The first second's grant is spent: the next block waits in the limiter
  // (checked every 20 ms, as the stand-in sees no second request).
  const std::string partial = world_->download_folder + "/8200.qirvo.dl!";
  while (FileLength(partial) < 48 * 1024)
    ASSERT_FALSE(world_->standin.WaitForRequests("/files/l.mp3", 2, 20));
  world_->Close();
  const off_t kept = FileLength(partial);
  EXPECT_LT(kept, static_cast<off_t>(bytes.size()));
  // The row tells what the file holds.
  world_->Open(settings);
  DownloadTaskPtr task = world_->manager->FindDownloadTask(song);
  ASSERT_TRUE(task);
  EXPECT_EQ(kept, static_cast<off_t>(task->Size));
}

// The child side of the next test: downloads the song of the run the
// parent prepared until it is killed.
TEST(DownloadChild, DownloadUntilKilled) {
  const char* folder = getenv("QIRVO_DOWNLOAD_CHILD_FOLDER");
  if (!folder)
    GTEST_SKIP() << "run by DownloadManagerTest.AKilledDownloadResumes";
  OnlineWorld world(folder, false);
  world.Open(NoRestarts(world));
  world.manager->DownloadSong(atol(getenv("QIRVO_DOWNLOAD_CHILD_SONG")));
  world.events.WaitFor("never", 120000);
}

TEST_F(DownloadManagerTest, AKilledDownloadResumesFromItsPartialFile) {
  const std::string bytes = Serve("k.mp3", 10.0, 620);
  const long song = world_->AddOnlineSong(8000, "k.mp3");
  world_->standin.SetFilePacing(40 * 1024);
  world_->Close();

  pid_t child;
  {
    test_support::ScopedEnvironment folder("QIRVO_DOWNLOAD_CHILD_FOLDER",
                                           folder_.path());
    test_support::ScopedEnvironment id("QIRVO_DOWNLOAD_CHILD_SONG", Id(song));
    const std::string program = QIRVO_BINARY_DIR "/bin/core_unittests";
    char filter[] = "--gtest_filter=DownloadChild.DownloadUntilKilled";
    char* argv[] = {const_cast<char*>(program.c_str()), filter, nullptr};
    ASSERT_EQ(0, posix_spawn(&child, program.c_str(), nullptr, nullptr, argv,
                             environ));
  }
  const std::string partial = world_->download_folder + "/8000.qirvo.dl!";
  // Half-way: the stand-in has sent half the song.
  ASSERT_TRUE(world_->standin.WaitForRequests("/files/k.mp3", 1));
  while (FileLength(partial) < static_cast<off_t>(bytes.size() / 2)) {
    int status;
    ASSERT_EQ(0, waitpid(child, &status, WNOHANG)) << "the child ended";
    world_->standin.WaitForRequests("/files/k.mp3", 2, 50);
  }
  kill(child, SIGKILL);
  int status;
  waitpid(child, &status, 0);
  const off_t kept = FileLength(partial);
  ASSERT_LT(kept, static_cast<off_t>(bytes.size()));

  world_->standin.SetFilePacing(0);
  world_->Open(NoRestarts(*world_));
  world_->manager->Start(song);
  ASSERT_TRUE(world_->events.WaitFor("end " + Id(song) + " 0"));
  DownloadTaskPtr task = world_->manager->FindDownloadTask(song);
  ASSERT_TRUE(task);
  EXPECT_EQ(bytes, FileText(WideToUtf8(task->FilePath)));
  const std::vector<std::string> ranges = Ranges("/files/k.mp3");
  ASSERT_EQ(2u, ranges.size());
  EXPECT_EQ("bytes=" + std::to_string(kept) + "-", ranges[1]);
}

}  // namespace
