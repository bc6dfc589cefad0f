#include "core/statistics/stat_manager.h"

#include <inttypes.h>
#include <stdio.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <map>
#include <string>
#include <vector>

#include "common/copy_data_sender.h"
#include "core/download/download_task.h"
#include "core/lyric/services_test_util.h"
#include "core/playcontrol/play_queue.h"
#include "core/statistics/stat_backlog.h"
#include "core/statistics/stat_monitor.h"
#include "core/user/user_session.h"
#include "gtest/gtest.h"
#include "platform/copydata.h"
#include "platform/kernel.h"
#include "platform/user.h"
#include "service_standin/stat_services.h"
#include "support/blocking_call.h"
#include "support/poll.h"
#include "support/reporting_child.h"
#include "support/temp_folder.h"

namespace {

StatClientFacts Facts() {
  StatClientFacts facts;
  facts.device_guid = L"{guid}";
  facts.run_count_today = 2;
  return facts;
}

TEST(StatInfoRequestTest, DataTextIsLittleEndianRecordsInTypeOrder) {
  struct Case {
    const char* name;
    StatCounts counts;
    const char* text;
  };
  const Case cases[] = {
      {"none", {}, ""},
      {"one start", {{0x82, 1}}, "820001000000"},
      {"type order and large totals",
       {{0x206, 0x01020304}, {0x0A, 255}},
       "0A00FF000000"
       "060204030201"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.text, StatInfoRequest::DataText(c.counts));
  }
}

class StatManagerTest : public testing::Test {
 protected:
  StatManagerTest()
      : stats_(&world_.standin),
        manager_(
            &Facts,
            [] { return int64_t{1800000000123}; },
            StatManager::PlaySources(),
            world_.folder.WidePath("backlog")) {}

  // The start-up count, asked on the manager's thread behind the counts'
  // sends to a monitor that hangs until |release| is set: it returns once
  // those sends timed out (or, when they never would, after the rescue
  // lets the monitor answer).
  int64_t StartCountBehindTheSends(HANDLE release) {
    test_support::BlockingCall counted(
        [this] {
          return int64_t{manager_.GetCounts(kStatActionStartup)[kStatStart]};
        },
        [release] { SetEvent(release); });
    int64_t total = -1;
    EXPECT_TRUE(counted.Await(&total));
    return total;
  }

  services_test::ServicesWorld world_;
  service_standin::StatServices stats_;
  StatManager manager_;
};

TEST_F(StatManagerTest, CountsReachTheServiceSignedAndLeaveTheBatch) {
  manager_.StatCount(kStatStart, kStatActionStartup);
  manager_.StatCount(kStatStart, kStatActionStartup);
  manager_.AddStatCount(kStatMainWindow, 1, kStatActionStartup);
  manager_.AddStatCount(kStatLyricLoaded, 3, kStatActionUsage);
  manager_.SyncReportStatInfo(kStatActionStartup);
  EXPECT_EQ((std::map<int, int64_t>{{kStatMainWindow, 1}, {kStatStart, 2}}),
            stats_.Totals(kStatActionStartup));
  EXPECT_TRUE(manager_.GetCounts(kStatActionStartup).empty());
  EXPECT_EQ((StatCounts{{kStatLyricLoaded, 3}}),
            manager_.GetCounts(kStatActionUsage));
  const std::vector<service_standin::RecordedRequest> requests =
      world_.standin.requests();
  ASSERT_FALSE(requests.empty());
  const service_standin::RecordedRequest& report = requests.back();
  EXPECT_TRUE(report.signature_ok);
  EXPECT_EQ("POST", report.method);
  bool has_guid = false;
  for (const auto& param : report.params)
    has_guid |= param.first == "guid" && param.second == "{guid}";
  EXPECT_TRUE(has_guid);

  // An empty batch is reported all the same.
  manager_.SyncReportStatInfo(kStatActionInstall);
  EXPECT_EQ(2, stats_.Accepted());

  // A registration counts in the usage batch.
  manager_.OnRegisterResult(0, 1, L"");
  manager_.OnRegisterResult(0, 30307, L"x");
  manager_.SyncReportStatInfo(kStatActionUsage);
  EXPECT_EQ((std::map<int, int64_t>{{kStatRegister, 1}, {kStatLyricLoaded, 3}}),
            stats_.Totals(kStatActionUsage));
}

// A monitor window in a process of its own sees every count and every
// report's counts, of the batch they belong to.
TEST_F(StatManagerTest, CountsAreShownToTheMonitorWindow) {
  // What the monitor sees is the point here, not the second's limit: a
  // loaded machine can keep the monitor from answering within a second,
  // and a monitor given up sees nothing more.
  manager_.SetMonitorSendTimeoutForTesting(60000);
  std::vector<std::string> lines;
  test_support::ReportingChild monitor(
      [&lines](const std::string& line) { lines.push_back(line); });
  ASSERT_TRUE(monitor.Start({QIRVO_BINARY_DIR "/bin/stat_monitor_child"}));
  ASSERT_TRUE(monitor.ReadUntil([&lines] { return !lines.empty(); }, 60000));
  ASSERT_EQ("ready", lines[0]);
  manager_.StatCount(kStatStart, kStatActionStartup);
  manager_.AddStatCount(kStatStart, 2, kStatActionStartup);
  manager_.AddStatCount(kStatNoLyric, 70000, kStatActionUsage);
  manager_.SyncReportStatInfo(kStatActionStartup);
  const std::vector<std::string> expected = {
      "ready", "101 130 1 8", "101 130 3 8", "103 518 70000 8", "101 130 3 8",
  };
  ASSERT_TRUE(
      monitor.ReadUntil([&] { return lines.size() >= expected.size(); }, 60000))
      << testing::PrintToString(lines);
  EXPECT_EQ(expected, lines);
}

// The monitor child, hanging at its first count until |release| is set,
// and the lines it printed ("ready" first).
struct HangingMonitor {
  explicit HangingMonitor(const std::string& release_name)
      : release(CreateEventW(
            nullptr,
            TRUE,
            FALSE,
            std::wstring(release_name.begin(), release_name.end()).c_str())),
        child([this](const std::string& line) { lines.push_back(line); }) {
    if (!release)
      return;
    started = child.Start(
                  {QIRVO_BINARY_DIR "/bin/stat_monitor_child", release_name}) &&
              child.ReadUntil([this] { return !lines.empty(); }, 60000) &&
              lines[0] == "ready";
  }
  ~HangingMonitor() {
    if (release)
      CloseHandle(release);
  }

  HANDLE release;
  std::vector<std::string> lines;
  test_support::ReportingChild child;
  bool started = false;
};

// A monitor that answers one count late (a busy machine) holds the manager
// for the time-out and keeps getting the counts after it.
TEST_F(StatManagerTest, AMonitorThatAnswersLateOnceIsKept) {
  HangingMonitor monitor("qirvo-stat-monitor-late-" + std::to_string(getpid()));
  ASSERT_TRUE(monitor.started) << testing::PrintToString(monitor.lines);
  HANDLE release = monitor.release;
  std::vector<std::string>& lines = monitor.lines;

  manager_.StatCount(kStatStart, kStatActionStartup);
  EXPECT_EQ(1, StartCountBehindTheSends(release));
  SetEvent(release);
  manager_.StatCount(kStatStart, kStatActionStartup);
  ASSERT_TRUE(monitor.child.ReadUntil(
      [&lines] { return lines.back() == "101 130 2 8"; }, 60000))
      << testing::PrintToString(lines);
}

// A monitor that stops answering holds the manager for a few time-outs
// only: the counts go on, the monitor is given up for the rest of the run,
// and later counts and reports go on without it.
TEST_F(StatManagerTest, AMonitorThatDoesNotAnswerIsGivenUp) {
  HangingMonitor monitor("qirvo-stat-monitor-release-" +
                         std::to_string(getpid()));
  ASSERT_TRUE(monitor.started) << testing::PrintToString(monitor.lines);
  HANDLE release = monitor.release;
  std::vector<std::string>& lines = monitor.lines;

  const int64_t unanswered = CopyDataSender::kMaxUnanswered;
  const auto start = std::chrono::steady_clock::now();
  for (int64_t i = 0; i < unanswered; ++i)
    manager_.StatCount(kStatStart, kStatActionStartup);
  EXPECT_EQ(unanswered, StartCountBehindTheSends(release));
  // Not given up before its time either.
  EXPECT_GE(std::chrono::steady_clock::now() - start,
            std::chrono::milliseconds(unanswered *
                                      (StatMonitor::kSendTimeoutMs - 50)));
  SetEvent(release);

  manager_.StatCount(kStatStart, kStatActionStartup);
  manager_.SyncReportStatInfo(kStatActionStartup);
  EXPECT_EQ((std::map<int, int64_t>{{kStatStart, unanswered + 1}}),
            stats_.Totals(kStatActionStartup));
  // The monitor answers again, but only the test's own message reaches it:
  // a count sent after it was given up would have been printed before it.
  HWND window = FindWindowW(StatMonitor::kClassName, StatMonitor::kTitle);
  ASSERT_NE(nullptr, window);
  COPYDATASTRUCT mark = {7, 0, nullptr};
  EXPECT_EQ(
      1, SendMessageW(window, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&mark)));
  ASSERT_TRUE(monitor.child.ReadUntil(
      [&lines] { return lines.back() == "7 0 0 0"; }, 60000));
  // Each count that timed out may show, in order, or not (a loaded machine
  // may give it up before the monitor read it); never the one after.
  int64_t last_shown = 0;
  for (size_t i = 1; i + 1 < lines.size(); ++i) {
    int64_t shown = 0;
    ASSERT_EQ(1, sscanf(lines[i].c_str(), "101 130 %" SCNd64 " 8", &shown))
        << testing::PrintToString(lines);
    EXPECT_LT(last_shown, shown);
    EXPECT_LE(shown, unanswered) << testing::PrintToString(lines);
    last_shown = shown;
  }
}

TEST_F(StatManagerTest, NothingIsLostWhileTheServiceIsDown) {
  stats_.SetDown(true);
  for (int reports = 1; reports <= 3; ++reports) {
    SCOPED_TRACE(reports);
    manager_.StatCount(kStatNoLyric, kStatActionUsage);
    manager_.SyncReportStatInfo(kStatActionUsage);
    EXPECT_EQ(reports, manager_.GetCounts(kStatActionUsage)[kStatNoLyric]);
  }
  stats_.SetDown(false);
  manager_.StatCount(kStatLyricLoaded, kStatActionUsage);
  manager_.SyncReportStatInfo(kStatActionUsage);
  EXPECT_EQ((std::map<int, int64_t>{{kStatLyricLoaded, 1}, {kStatNoLyric, 3}}),
            stats_.Totals(kStatActionUsage));
  EXPECT_TRUE(manager_.GetCounts(kStatActionUsage).empty());

  // An answer lost after the service counted gives a repeat, never a loss.
  service_standin::Fault cut;
  cut.kind = service_standin::FaultKind::kCloseEarly;
  world_.standin.AddFault("/v1/kvstatistics/post.json", cut);
  manager_.StatCount(kStatMainWindow, kStatActionUsage);
  manager_.SyncReportStatInfo(kStatActionUsage);
  EXPECT_EQ(1, manager_.GetCounts(kStatActionUsage)[kStatMainWindow]);
  manager_.SyncReportStatInfo(kStatActionUsage);
  EXPECT_EQ(2, stats_.Totals(kStatActionUsage)[kStatMainWindow]);
}

TEST_F(StatManagerTest, UndeliveredCountsOutliveARestart) {
  const std::wstring backlog = world_.folder.WidePath("restart-backlog");
  stats_.SetDown(true);
  {
    StatManager first(
        &Facts, [] { return int64_t{1800000000123}; },
        StatManager::PlaySources(), backlog);
    first.AddStatCount(kStatSongOpened, 4, kStatActionUsage);
    first.StatCount(kStatStart, kStatActionStartup);
    first.SyncReportStatInfo(kStatActionUsage);
    first.SyncReportStatInfo(kStatActionStartup);
  }
  // The service comes back; the next run's reports carry the old counts.
  stats_.SetDown(false);
  {
    StatManager second(
        &Facts, [] { return int64_t{1800000000123}; },
        StatManager::PlaySources(), backlog);
    second.AddStatCount(kStatSongOpened, 1, kStatActionUsage);
    second.SyncReportStatInfo(kStatActionUsage);
    EXPECT_EQ((std::map<int, int64_t>{{kStatSongOpened, 5}}),
              stats_.Totals(kStatActionUsage));
    // A batch not yet reported keeps its part in the file.
    EXPECT_EQ(1, second.GetCounts(kStatActionStartup)[kStatStart]);
  }
  {
    StatManager third(
        &Facts, [] { return int64_t{1800000000123}; },
        StatManager::PlaySources(), backlog);
    EXPECT_TRUE(third.GetCounts(kStatActionUsage).empty());
    third.SyncReportStatInfo(kStatActionStartup);
    EXPECT_EQ((std::map<int, int64_t>{{kStatStart, 1}}),
              stats_.Totals(kStatActionStartup));
  }
  StatManager fourth(
      &Facts, [] { return int64_t{1800000000123}; }, StatManager::PlaySources(),
      backlog);
  EXPECT_TRUE(fourth.GetCounts(kStatActionStartup).empty());
  EXPECT_TRUE(fourth.GetCounts(kStatActionUsage).empty());
}

// A service that holds the report holds its waiter no longer than asked;
// the counts of the report given up on wait in the backlog for the next run
// unless a late answer says they arrived.
TEST_F(StatManagerTest, AWaitedReportIsGivenUpOnInTimeAndKeptUntilAnswered) {
  struct Case {
    const char* name;
    service_standin::Fault fault;
    // What a run after this one finds to send.
    int64_t left_for_next_run;
  };
  service_standin::Fault never;
  never.kind = service_standin::FaultKind::kNeverAnswer;
  service_standin::Fault late;
  late.kind = service_standin::FaultKind::kDelay;
  late.delay_ms = 1500;
  const Case cases[] = {
      {"never answered", never, 2},
      {"answered late", late, 0},
  };
  int run = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    world_.standin.AddFault("/v1/kvstatistics/post.json", c.fault);
    const int accepted = stats_.Accepted();
    const size_t asked_before =
        world_.standin.RequestCount("/v1/kvstatistics/post.json");
    const std::wstring backlog =
        world_.folder.WidePath("given-up-" + std::to_string(run++));
    {
      StatManager first(
          &Facts, [] { return int64_t{1800000000123}; },
          StatManager::PlaySources(), backlog);
      first.AddStatCount(kStatSongOpened, 2, kStatActionUsage);
      const auto asked = std::chrono::steady_clock::now();
      EXPECT_FALSE(first.SyncReportStatInfo(
          kStatActionUsage, base::TimeDelta::FromMilliseconds(200)));
      EXPECT_LT(std::chrono::steady_clock::now() - asked,
                std::chrono::seconds(1));
      // Once sent, the report's counts are in the backlog.
      ASSERT_TRUE(world_.standin.WaitForRequests("/v1/kvstatistics/post.json",
                                                 asked_before + 1));
      if (c.left_for_next_run == 0) {
        // The late answer arrives while the manager lives and takes the
        // counts out of the backlog.
        ASSERT_TRUE(test_support::PollUntil([&] {
          return StatBacklog(backlog).Load()[kStatActionUsage].empty();
        }));
        EXPECT_EQ(accepted + 1, stats_.Accepted());
      }
    }
    StatManager next(
        &Facts, [] { return int64_t{1800000000123}; },
        StatManager::PlaySources(), backlog);
    EXPECT_EQ(c.left_for_next_run,
              next.GetCounts(kStatActionUsage)[kStatSongOpened]);
  }
}

TEST(StatBacklogTest, SkipsLinesThatDoNotRead) {
  test_support::TempFolder folder;
  const std::string path = folder.Path("backlog");
  FILE* file = fopen(path.c_str(), "wb");
  ASSERT_TRUE(file);
  const char text[] =
      "3 205 7\n"
      "3 206\n"
      "x 1 2\n"
      "1 130 2 9\n"
      "1 130 99999999999\n"
      "70000 1 1\n"
      "1 130 -2\n";
  fwrite(text, 1, sizeof(text) - 1, file);
  fclose(file);
  StatBacklog backlog(folder.WidePath("backlog"));
  EXPECT_EQ((StatBacklog::Batches{{3, {{205, 7}}}, {1, {{130, -2}}}}),
            backlog.Load());
  EXPECT_TRUE(backlog.Save({{3, {{205, 1}, {206, 2}}}}));
  EXPECT_EQ((StatBacklog::Batches{{3, {{205, 1}, {206, 2}}}}), backlog.Load());
  EXPECT_TRUE(backlog.Save({}));
  EXPECT_TRUE(backlog.Load().empty());
}

class FakeQueue : public PlayQueue {
 public:
  FakeQueue(int32_t type, long id) : PlayQueue(type), id_(id) {}
  long GetQueueId() override { return id_; }
  long First() override { return -1; }
  long Next(long) override { return -1; }
  long Prev(long) override { return -1; }
  long Last() override { return -1; }
  long Random() override { return -1; }

 private:
  const long id_;
};

// The play manager, song center, radio and playlist managers as the
// statistics see them, set by each test.
class PlayStatsTest : public testing::Test {
 protected:
  PlayStatsTest() : stats_(&world_.standin) {
    StatManager::PlaySources sources;
    sources.find_song = [this](long song_id) {
      base::AutoLock hold(lock_);
      auto found = songs_.find(song_id);
      return found == songs_.end() ? nullptr : found->second;
    };
    sources.play_queue = [this] {
      base::AutoLock hold(lock_);
      return queue_;
    };
    sources.channel_type = [this](long channel_id, int* type) {
      base::AutoLock hold(lock_);
      auto found = channel_types_.find(channel_id);
      if (found == channel_types_.end())
        return false;
      *type = found->second;
      return true;
    };
    sources.list_item = [this](long list_id, long song_id, long* source_list,
                               long* source_type) {
      base::AutoLock hold(lock_);
      auto found = source_types_.find(song_id);
      if (list_id != 1 || found == source_types_.end())
        return false;
      *source_list = 77;
      *source_type = found->second;
      return true;
    };
    manager_ = std::make_unique<StatManager>(
        &Facts, [this] { return now_ms_.load(); }, sources,
        world_.folder.WidePath("backlog"));
  }

  // A song of 200 s; |file| names a file made for it.
  void AddSong(long song_id, const std::string& file = std::string()) {
    auto song = std::make_shared<SongItem>();
    song->SongId = song_id;
    song->EndTime = 200000;
    if (!file.empty()) {
      song->FileName = world_.folder.WidePath(file);
      FILE* made = fopen(world_.folder.Path(file).c_str(), "wb");
      ASSERT_TRUE(made);
      fclose(made);
    }
    base::AutoLock hold(lock_);
    songs_[song_id] = song;
  }
  void SetQueue(int32_t type, long id) {
    base::AutoLock hold(lock_);
    queue_ = std::make_shared<FakeQueue>(type, id);
  }
  // Starts |song_id| as the play manager does and plays it to |position|.
  void Play(long song_id, int64_t position) {
    manager_->OnWillPlaySongChanged(song_id, -1);
    manager_->OnOpened(song_id);
    if (position > 0)
      manager_->OnProgressUpdate(song_id, position);
  }
  void Stop() { manager_->OnWillPlaySongChanged(-1, 0); }
  StatCounts Usage() { return manager_->GetCounts(kStatActionUsage); }

  services_test::ServicesWorld world_;
  service_standin::StatServices stats_;
  base::Lock lock_;
  std::map<long, SongItemPtr> songs_;
  std::shared_ptr<PlayQueue> queue_;
  std::map<long, int> channel_types_;
  // Of the songs' items in list 1.
  std::map<long, long> source_types_;
  std::atomic<int64_t> now_ms_{1800000000000};
  std::unique_ptr<StatManager> manager_;
};

TEST_F(PlayStatsTest, SecondsAndPlayedToTheEnd) {
  struct Case {
    const char* name;
    int64_t position;
    bool song_forgotten;
    StatCounts counts;
  };
  const Case cases[] = {
      {"10 s before the end",
       190000,
       false,
       {{kStatSongOpened, 1},
        {kStatSecondsPlayed, 190},
        {kStatPlayedToEnd, 1}}},
      {"just earlier",
       189999,
       false,
       {{kStatSongOpened, 1}, {kStatSecondsPlayed, 189}}},
      {"past the end",
       210000,
       false,
       {{kStatSongOpened, 1},
        {kStatSecondsPlayed, 210},
        {kStatPlayedToEnd, 1}}},
      {"never progressed", 0, false, {{kStatSongOpened, 1}}},
      {"song gone from the center",
       195000,
       true,
       {{kStatSongOpened, 1}, {kStatSecondsPlayed, 195}}},
  };
  // Source type 1 belongs to no group.
  SetQueue(0, 1);
  source_types_[5] = 1;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    AddSong(5);
    Play(5, c.position);
    // Someone else's progress changes nothing.
    manager_->OnProgressUpdate(6, 199000);
    if (c.song_forgotten) {
      base::AutoLock hold(lock_);
      songs_.clear();
    }
    Stop();
    EXPECT_EQ(c.counts, Usage());
    manager_->SyncReportStatInfo(kStatActionUsage);
  }
  EXPECT_EQ(5, stats_.Totals(kStatActionUsage)[kStatSongOpened]);
  EXPECT_EQ(2, stats_.Totals(kStatActionUsage)[kStatPlayedToEnd]);
}

TEST_F(PlayStatsTest, CountsBySource) {
  struct Case {
    const char* name;
    int32_t queue_type;
    long source_type;
    int channel_type;
    bool has_file;
    bool file_deleted_while_playing;
    int32_t start_group;
    int32_t end_group;
  };
  const Case cases[] = {
      {"list song with its file", 0, 2, 0, true, false, kStatLocalListSong,
       kStatLocalListSong},
      {"list song without file", 0, 2, 0, false, false,
       kStatListSongWithoutFile, kStatListSongWithoutFile},
      {"file deleted while playing", 0, 2, 0, true, true, kStatLocalListSong,
       kStatListSongWithoutFile},
      {"source 5", 0, 5, 0, false, false, kStatSource5Song, kStatSource5Song},
      {"source 6", 0, 6, 0, true, false, kStatSource6Song, kStatSource6Song},
      {"channel of type 1", 1, 0, 1, false, false, kStatChannelType1Song,
       kStatChannelType1Song},
      {"other channel", 1, 0, 4, false, false, kStatOtherChannelSong,
       kStatOtherChannelSong},
  };
  long song_id = 100;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ++song_id;
    const std::string file = "song" + std::to_string(song_id) + ".mp3";
    AddSong(song_id, c.has_file ? file : std::string());
    SetQueue(c.queue_type, c.queue_type == 0 ? 1 : 900);
    source_types_[song_id] = c.source_type;
    channel_types_[900] = c.channel_type;
    Play(song_id, 191000);
    Usage();  // the start is counted
    if (c.file_deleted_while_playing) {
      ASSERT_EQ(0, remove(world_.folder.Path(file).c_str()));
    }
    Stop();
    StatCounts expected = {
        {kStatSongOpened, 1}, {kStatSecondsPlayed, 191}, {kStatPlayedToEnd, 1}};
    expected[c.start_group] += 1;
    expected[c.end_group + 1] += 191;
    expected[c.end_group + 2] += 1;
    EXPECT_EQ(expected, Usage());
    manager_->SyncReportStatInfo(kStatActionUsage);
  }
  // An item that is not found keeps the previous song's source.
  SetQueue(0, 1);
  AddSong(201);
  AddSong(202);
  source_types_[201] = 5;
  Play(201, 1000);
  Play(202, 2000);
  Stop();
  EXPECT_EQ((StatCounts{{kStatSongOpened, 2},
                        {kStatSecondsPlayed, 3},
                        {kStatSource5Song, 2},
                        {kStatSource5Song + 1, 3}}),
            Usage());
}

TEST_F(PlayStatsTest, DownloadsAndLyricsReachTheServiceSigned) {
  manager_->OnDownloadTaskAdded(kOperationBegin, -1);
  for (long id = 1; id <= 3; ++id)
    manager_->OnDownloadTaskAdded(kOperationItem, id);
  manager_->OnDownloadTaskAdded(kOperationEnd, -1);

  // 100 KB in 10 s, finished; then 0 bytes in 10 s, stopped short.
  auto task = std::make_shared<DownloadTask>(1, kDownloadTaskDownload, nullptr,
                                             nullptr);
  manager_->DownloadBegin(task);
  task->FileSize = 102400;
  task->Size = 102400;
  now_ms_ += 10000;
  manager_->DownloadEnd(task, kDownloadSucceeded);
  auto stopped = std::make_shared<DownloadTask>(2, kDownloadTaskDownload,
                                                nullptr, nullptr);
  stopped->FileSize = 5000;
  now_ms_ += 60000;
  manager_->DownloadBegin(stopped);
  now_ms_ += 10000;
  manager_->DownloadEnd(stopped, kDownloadSucceeded);
  // A failed end of a complete file is not a complete download; without a
  // begin it changes no transfer.
  auto failed = std::make_shared<DownloadTask>(3, kDownloadTaskDownload,
                                               nullptr, nullptr);
  failed->FileSize = 100;
  failed->Size = 100;
  manager_->DownloadEnd(failed, kDownloadFailed);

  struct LyricStep {
    const char* name;
    std::function<void()> tell;
  };
  const std::vector<LyricSearchItem> hits(1);
  const auto lyric = std::make_shared<qirvo::Lyric>();
  const LyricStep steps[] = {
      {"automatic search without hits",
       [&] { manager_->OnLyricSearchEnd(1, {}, false); }},
      {"automatic search with hits",
       [&] { manager_->OnLyricSearchEnd(1, hits, false); }},
      {"manual search without hits",
       [&] { manager_->OnLyricSearchEnd(1, {}, true); }},
      {"automatic download saved nothing",
       [&] { manager_->OnLyricDownloadEnd(1, L"", false); }},
      {"automatic download saved",
       [&] { manager_->OnLyricDownloadEnd(1, L"/x.lrc", false); }},
      {"manual download saved nothing",
       [&] { manager_->OnLyricDownloadEnd(1, L"", true); }},
      {"automatic load", [&] { manager_->OnLyricLoaded(1, lyric, false); }},
      {"automatic load without lines",
       [&] { manager_->OnLyricLoaded(1, nullptr, false); }},
      {"manual load", [&] { manager_->OnLyricLoaded(1, lyric, true); }},
  };
  for (const LyricStep& step : steps) {
    SCOPED_TRACE(step.name);
    step.tell();
  }

  // Down at the first report: the speed measured again next time replaces
  // the one put back instead of adding to it.
  stats_.SetDown(true);
  manager_->SyncReportStatInfo(kStatActionUsage);
  stats_.SetDown(false);
  manager_->SyncReportStatInfo(kStatActionUsage);
  EXPECT_EQ((std::map<int, int64_t>{{kStatDownloadAdded, 3},
                                    {kStatDownloadComplete, 1},
                                    {kStatDownloadSpeed, 5},
                                    {kStatLyricLoaded, 1},
                                    {kStatNoLyric, 3}}),
            stats_.Totals(kStatActionUsage));
  ASSERT_FALSE(world_.standin.requests().empty());
  EXPECT_TRUE(world_.standin.requests().back().signature_ok);
}

}  // namespace
