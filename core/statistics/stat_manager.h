// Usage counts per report batch and their reports to the statistics
// service; every count and every report's counts are also shown to the
// local monitor window when there is one (StatMonitor). A report takes the
// batch's counts out; when it does not reach the service they are put back, so
// a later report carries them, and kept in a backlog file until one does, so
// that a restart loses none either.
//
// Threads: counts and reports run on "StatManagerThread". The manager also
// derives counts from what it hears as an observer: registrations, songs
// opened and how long and how far they played (also per where the song came
// from), downloads added and finished with their average speed, and how the
// automatic lyric search ended. The observer calls come on the main loop and
// move to the manager's thread.
//
//   StatManager::GetInstance()->StatCount(kStatStart, kStatActionStartup);

#ifndef CORE_STATISTICS_STAT_MANAGER_H_
#define CORE_STATISTICS_STAT_MANAGER_H_

#include <stdint.h>

#include <functional>
#include <map>
#include <memory>

#include "base/synchronization/lock.h"
#include "base/time.h"
#include "common/singleton_adapter.h"
#include "common/thread_in_self.h"
#include "core/download/download_observers.h"
#include "core/lyric/lyric_event_observer.h"
#include "core/playcontrol/play_event_observer.h"
#include "core/statistics/download_segments.h"
#include "core/statistics/stat_backlog.h"
#include "core/statistics/stat_info_request.h"
#include "core/statistics/stat_monitor.h"
#include "core/statistics/stat_play_sources.h"
#include "core/user/user_observers.h"

enum StatReportAction {
  kStatActionInstall = 0,
  kStatActionStartup = 1,
  kStatActionUsage = 3,
};

enum StatType {
  kStatMainWindow = 0x0A,
  kStatRegister = 0x68,
  kStatStart = 0x82,
  kStatSongOpened = 0xCD,
  kStatSecondsPlayed = 0xCE,
  kStatPlayedToEnd = 0xCF,
  // Three types each (opened, seconds, to the end) by where the song came
  // from.
  kStatLocalListSong = 0xD0,
  kStatListSongWithoutFile = 0xD3,
  kStatSource5Song = 0xD6,
  kStatChannelType1Song = 0xD9,
  kStatOtherChannelSong = 0xDC,
  kStatSource6Song = 0xDF,
  kStatDownloadAdded = 0xE2,
  kStatDownloadComplete = 0xE3,
  kStatDownloadSpeed = 0xE4,
  kStatLyricLoaded = 0x203,
  kStatNoLyric = 0x206,
};

class StatManager : public SingletonAdapter<StatManager>,
                    public baseutils::ThreadInSelf,
                    public LoginEventObserver,
                    public PlayEventObserver,
                    public DownloadTaskChangedObserver,
                    public DownloadProgressObserver,
                    public LyricEventObserver {
 public:
  typedef std::function<StatClientFacts()> FactsSource;
  // Milliseconds since 1970; called on any thread.
  typedef std::function<int64_t()> Clock;

  typedef StatPlaySources PlaySources;

  StatManager();
  // An empty |backlog_path| keeps the backlog in the program's data folder.
  StatManager(FactsSource facts,
              Clock clock,
              PlaySources sources = PlaySources(),
              std::wstring backlog_path = std::wstring());
  ~StatManager() override;

  // Where later reports take the installation's facts from. Not on the
  // manager's thread.
  void SetFactsSource(FactsSource facts);

  void StatCount(int32_t type, int32_t action);
  void AddStatCount(int32_t type, uint32_t count, int32_t action);
  void ReportStatInfo(int32_t action);
  // Returns once the report's exchange ended (its request's time-outs
  // bound the wait). Not on the manager's thread.
  void SyncReportStatInfo(int32_t action);
  // The same, waiting at most |max_wait|: true when the exchange ended in
  // time. The window's close waits here, and a service that never answers
  // must not hold it for all of the request's time-outs. A report given up
  // on keeps its counts in the backlog file until its answer says they
  // arrived, so a run that ends first sends them again next time.
  bool SyncReportStatInfo(int32_t action, base::TimeDelta max_wait);
  // The counts waiting in a batch.
  StatCounts GetCounts(int32_t action);
  // How long a count waits for the monitor window before giving it up
  // (StatMonitor::kSendTimeoutMs otherwise). Not on the manager's thread.
  void SetMonitorSendTimeoutForTesting(UINT ms);

  // LoginEventObserver.
  void OnLoginResult(std::shared_ptr<UserSession> session,
                     int32_t code,
                     const std::wstring& text) override;
  void OnLogout(int32_t user_id) override;
  void OnRegisterResult(int32_t user_id,
                        int32_t code,
                        const std::wstring& text) override;

  // PlayEventObserver.
  void OnWillPlaySongChanged(long new_song_id, long old_song_id) override;
  void OnOpened(long song_id) override;
  void OnProgressUpdate(long song_id, int64_t position) override;

  // DownloadTaskChangedObserver.
  void OnDownloadTaskLoaded() override {}
  void OnDownloadTaskAdded(OperationStep step, long song_id) override;
  void OnDownloadTaskDeleted(OperationStep step, long song_id) override {}
  void OnDownloadTaskStatusChanged(long song_id,
                                   DownloadStatus status) override {}

  // DownloadProgressObserver. The task's figures are read when the event
  // is told: the task moves on before the manager's thread gets to it.
  void DownloadBegin(DownloadTaskPtr task) override;
  void DownloadProgress(DownloadTaskPtr task, int percent) override {}
  void DownloadEnd(DownloadTaskPtr task, DownloadResult result) override;

  // LyricEventObserver: only the automatic steps count.
  void OnLyricSearchBegin(long song_id, bool manual) override {}
  void OnLyricSearchEnd(long song_id,
                        const std::vector<LyricSearchItem>& hits,
                        bool manual) override;
  void OnLyricDownloadBegin(long song_id, bool manual) override {}
  void OnLyricDownloadEnd(long song_id,
                          const std::wstring& path,
                          bool manual) override;
  void OnLyricLoaded(long song_id,
                     std::shared_ptr<qirvo::Lyric> lyric,
                     bool manual) override;
  void OnOffsetChanged(long song_id, int32_t offset) override {}

 private:
  friend struct DefaultSingletonTraits<StatManager>;

  // The song playing and where it came from.
  struct CurrentSong {
    int32_t queue_type = 0;
    long song_id = -1;
    // Milliseconds.
    int64_t position = 0;
    // A channel's ChannelType, or a list item's SourceListId.
    long source_a = 0;
    // A list item's SourceType.
    long source_b = 0;
  };

  // On the manager's thread.
  void SongChanged(long new_song_id);
  // The first of the song's three per-source types; 0 for none.
  int32_t SourceGroup();
  void CountPlayStart();
  void CountPlayTime();
  void CountPlayComplete();
  void CountDownloadSpeed();
  void CountUsage(int32_t type, uint32_t count);
  // Writes what failed reports left, also the part that is being tried again.
  void SaveBacklog();

  // A report whose end the returned event tells; null when the manager's
  // thread is gone.
  std::shared_ptr<baseutils::WaitEvent> PostWaitedReport(int32_t action);
  // |done| is set when the exchange ended; null for a report nobody waits
  // for.
  void DoReport(int32_t action, std::shared_ptr<baseutils::WaitEvent> done);
  // On the manager's thread.
  void Reported(std::shared_ptr<StatReportCallback> callback,
                int32_t action,
                StatCounts counts,
                bool delivered,
                std::shared_ptr<baseutils::WaitEvent> done);

  FactsSource facts_;
  Clock clock_;
  PlaySources sources_;
  // Manager's thread only.
  int32_t user_id_ = 0;
  StatMonitor monitor_;
  CurrentSong current_;
  // The last progress heard of the song about to play, on the thread the
  // play events come on (the main loop); handed to the manager's thread with
  // the next song change. A late event of another song changes nothing.
  long will_play_song_ = -1;
  long heard_song_ = -1;
  int64_t heard_position_ = 0;
  DownloadSegments segments_;
  std::map<int32_t, StatCounts> counts_;
  // Counts of failed reports not yet delivered, by batch; with the carried
  // part of every report under way, they are the backlog file.
  StatBacklog::Batches carried_;
  std::unique_ptr<StatBacklog> backlog_;
  // The callbacks of reports under way (the network client holds them
  // weakly), with the batch and the carried counts each report takes along.
  struct Pending {
    int32_t action;
    StatCounts carried;
  };
  std::map<std::shared_ptr<StatReportCallback>, Pending> pending_;

  // The callbacks reach the manager through this link, cut before the
  // manager goes.
  struct Link {
    base::Lock lock;
    StatManager* manager = nullptr;
  };
  std::shared_ptr<Link> link_;

  DISALLOW_COPY_AND_ASSIGN(StatManager);
};

#endif  // CORE_STATISTICS_STAT_MANAGER_H_
