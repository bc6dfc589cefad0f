// What the online tests share: songs made with sox and lame, served by the
// web-service stand-in, and the program's parts that fetch them (database,
// song center, URL center, download manager) over a temporary folder; plus
// a recorder of the download and cache events that the main loop delivers.

#ifndef CORE_DOWNLOAD_ONLINE_TEST_UTIL_H_
#define CORE_DOWNLOAD_ONLINE_TEST_UTIL_H_

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "base/at_exit.h"
#include "base/message_loop.h"
#include "core/database/database_manager.h"
#include "core/download/download_manager.h"
#include "core/download/download_observers.h"
#include "core/songcenter/song_item_center.h"
#include "core/songurl/song_url_center.h"
#include "service_standin/service_standin.h"
#include "support/refusing_port.h"
#include "support/scoped_environment.h"
#include "support/temp_folder.h"

namespace online_test {

// An MP3 of |seconds| of a sine at |frequency| Hz, 128 kbit/s.
std::string MakeMp3(const std::string& folder,
                    const std::string& name,
                    double seconds,
                    int frequency);

// Records every event as a line ("cache_begin ID", "cache_end ID RESULT",
// "added STEP ID", "status ID STATE", "begin ID", "end ID RESULT", ...).
class EventRecorder : public CacheProgressObserver,
                      public CacheCleanEventObserver,
                      public DownloadProgressObserver,
                      public DownloadTaskChangedObserver {
 public:
  std::vector<std::string> lines;
  std::vector<int> caching_percents;
  // The task of every cache end, in order.
  std::vector<DownloadTaskPtr> cache_end_tasks;

  void OnCacheBegin(DownloadTaskPtr task) override;
  void OnCaching(DownloadTaskPtr task, int percent) override;
  void OnCacheEnd(DownloadTaskPtr task, DownloadResult result) override;
  void OnCacheCleanBegin(const std::wstring& folder) override;
  void OnCacheCleaning(const std::wstring& path) override;
  void OnCacheCleanEnd() override;
  void DownloadBegin(DownloadTaskPtr task) override;
  void DownloadProgress(DownloadTaskPtr task, int percent) override;
  void DownloadEnd(DownloadTaskPtr task, DownloadResult result) override;
  void OnDownloadTaskLoaded() override;
  void OnDownloadTaskAdded(OperationStep step, long songId) override;
  void OnDownloadTaskDeleted(OperationStep step, long songId) override;
  void OnDownloadTaskStatusChanged(long songId, DownloadStatus status) override;

  bool Has(const std::string& line) const;
  // Runs the main loop until |line| was recorded; false after |timeout_ms|.
  bool WaitFor(const std::string& line, int timeout_ms = 30000);
  // The same until |done| holds after an event: reports come through the
  // main loop, and one run of it may record several before a wait looks.
  bool WaitUntil(std::function<bool()> done, int timeout_ms = 30000);

 private:
  void Add(const std::string& line);
  std::function<bool()> waiting_for_;
  // Counts the waits, so that a timeout ends only its own.
  int waits_ = 0;
};

// The parts of one run of the program over a folder that outlives them.
class OnlineWorld {
 public:
  // Without |own_standin| the services are wherever QIRVO_CONNECT_TO
  // already points (a child process of a test).
  explicit OnlineWorld(const std::string& folder, bool own_standin = true);
  ~OnlineWorld();

  // A song known online by |music_id| whose only URL is the file |file|.
  long AddOnlineSong(int music_id, const std::string& file, int bitrate = 128);
  // Starts the parts (after the songs' answers are set up); |settings|
  // starts from the folder's cache and download folders.
  void Open(DownloadManager::Settings settings);
  void Open();
  // The same with settings the test reads out as the parts ask.
  void Open(DownloadManager::SettingsSource settings);
  // Ends the parts as at exit, keeping the folder and the database.
  void Close();
  DownloadManager::Settings DefaultSettings() const;
  // Stops the stand-in; its hosts refuse connections from now on, at a port
  // held to the end (its own, once free, may be taken by another test's
  // server, which would answer).
  void TakeServicesDown();

  service_standin::ServiceStandin standin;
  std::unique_ptr<DatabaseManager> database;
  std::unique_ptr<SongItemCenter> songs;
  std::unique_ptr<SongUrlCenter> urls;
  std::unique_ptr<DownloadManager> manager;
  EventRecorder events;
  std::string cache_folder;
  std::string download_folder;

 private:
  const std::string folder_;
  MessageLoop main_loop_;
  std::unique_ptr<base::AtExitManager> exit_manager_;
  std::unique_ptr<test_support::ScopedEnvironment> route_;
  // After route_: its value put back first.
  std::unique_ptr<test_support::RefusingPort> down_port_;
  std::unique_ptr<test_support::ScopedEnvironment> down_route_;
};

}  // namespace online_test

#endif  // CORE_DOWNLOAD_ONLINE_TEST_UTIL_H_
