#include "core/download/online_test_util.h"

#include <stdlib.h>

#include <algorithm>

#include "HttpClient/CURLWraper/connect_to.h"
#include "base/utf_string_conversions.h"
#include "common/code_page_util.h"
#include "common/main_message_loop.h"
#include "common/thread_in_self.h"
#include "gtest/gtest.h"
#include "support/file_bytes.h"

namespace online_test {

// The WAV stays beside the result: "a.mp3" is made from "a.mp3.wav". At 128 kbit/s a second takes
// about 16000 bytes, so two seconds give about 32000. The paths stand in single quotes for the
// shell and must not contain one themselves.
std::string MakeMp3(const std::string& folder,
                    const std::string& name,
                    double seconds,
                    int frequency) {
  const std::string wav = folder + "/" + name + ".wav";
  const std::string mp3 = folder + "/" + name;
  const std::string make = "sox -n -r 44100 -c 2 -b 16 '" + wav + "' synth " +
                           std::to_string(seconds) + " sine " +
                           std::to_string(frequency) + " vol 0.5";
  const std::string encode = "lame --silent -b 128 '" + wav + "' '" + mp3 + "'";
  EXPECT_EQ(0, system(make.c_str()));
  EXPECT_EQ(0, system(encode.c_str()));
  std::vector<uint8_t> bytes = test_support::ReadFileBytes(mp3);
  return std::string(bytes.begin(), bytes.end());
}

// The line is stored before the condition is asked, so the condition sees it. Clearing the
// condition before Quit keeps further events, delivered before the loop ends, from quitting again.
void EventRecorder::Add(const std::string& line) {
  lines.push_back(line);
  if (waiting_for_ && waiting_for_()) {
    waiting_for_ = nullptr;
    MessageLoop::current()->Quit();
  }
}

bool EventRecorder::Has(const std::string& line) const {
  return std::find(lines.begin(), lines.end(), line) != lines.end();
}

// A line recorded earlier satisfies this at once. To wait for a second identical line, count the
// lines in a WaitUntil condition.
bool EventRecorder::WaitFor(const std::string& line, int timeout_ms) {
  return WaitUntil([this, line] { return Has(line); }, timeout_ms);
}

bool EventRecorder::WaitUntil(std::function<bool()> done, int timeout_ms) {
  // Without this check a condition already met would wait for an event that may never follow.
  if (done())
    return true;
  waiting_for_ = done;
  // If wait 1 ends early, its timer is still in the loop and may fire during wait 2; 1 differs
  // from 2, so it does nothing.
  const int wait = ++waits_;
  // Shared with the timer's task, which can run long after this call has returned.
  auto timed_out = std::make_shared<bool>(false);
  MessageLoop::current()->PostDelayedTask(
      FROM_HERE, baseutils::NewFunctionTask([this, timed_out, wait] {
        // A wait that ended earlier must not end a later one.
        if (wait != waits_ || !waiting_for_)
          return;
        *timed_out = true;
        waiting_for_ = nullptr;
        MessageLoop::current()->Quit();
      }),
      timeout_ms);
  MessageLoop::current()->Run();
  // The condition is asked again because something other than this wait may have quit the loop.
  return !*timed_out && done();
}

void EventRecorder::OnCacheBegin(DownloadTaskPtr task) {
  Add("cache_begin " + std::to_string(task->SongId));
}
// Kept out of the lines, so progress alone does not wake a wait.
void EventRecorder::OnCaching(DownloadTaskPtr task, int percent) {
  caching_percents.push_back(percent);
}
void EventRecorder::OnCacheEnd(DownloadTaskPtr task, DownloadResult result) {
  // Stored before the line is added, because a wait's condition run by Add may already look at
  // this list.
  cache_end_tasks.push_back(task);
  Add("cache_end " + std::to_string(task->SongId) + " " +
      std::to_string(result));
}
void EventRecorder::OnCacheCleanBegin(const std::wstring& folder) {
  Add("clean_begin");
}
void EventRecorder::OnCacheCleaning(const std::wstring& path) {
  Add("cleaning " + WideToUtf8(path));
}
void EventRecorder::OnCacheCleanEnd() {
  Add("clean_end");
}
void EventRecorder::DownloadBegin(DownloadTaskPtr task) {
  Add("begin " + std::to_string(task->SongId));
}
void EventRecorder::DownloadProgress(DownloadTaskPtr task, int percent) {}
void EventRecorder::DownloadEnd(DownloadTaskPtr task, DownloadResult result) {
  Add("end " + std::to_string(task->SongId) + " " + std::to_string(result));
}
void EventRecorder::OnDownloadTaskLoaded() {
  Add("loaded");
}
void EventRecorder::OnDownloadTaskAdded(OperationStep step, long songId) {
  Add("added " + std::to_string(step) + " " + std::to_string(songId));
}
void EventRecorder::OnDownloadTaskDeleted(OperationStep step, long songId) {
  Add("deleted " + std::to_string(step) + " " + std::to_string(songId));
}
void EventRecorder::OnDownloadTaskStatusChanged(long songId,
                                                DownloadStatus status) {
  Add("status " + std::to_string(songId) + " " + std::to_string(status));
}

OnlineWorld::OnlineWorld(const std::string& folder, bool own_standin)
    : cache_folder(folder + "/cache"),
      download_folder(folder + "/downloads"),
      folder_(folder) {
  qirvo::SetMainMessageLoop(&main_loop_);
  if (own_standin) {
    EXPECT_TRUE(standin.Start());
    route_ = std::make_unique<test_support::ScopedEnvironment>(
        Qirvo_Net::kConnectToVariable, standin.ConnectTo());
  }
  EXPECT_EQ(0,
            system(("mkdir -p '" + cache_folder + "' '" + download_folder + "'")
                       .c_str()));
  exit_manager_ = std::make_unique<base::AtExitManager>();
  database = std::make_unique<DatabaseManager>();
  EXPECT_TRUE(database->Init(UTF8ToWide(folder_ + "/qirvo.db")));
  songs = std::make_unique<SongItemCenter>(database.get(), nullptr);
}

OnlineWorld::~OnlineWorld() {
  Close();
  main_loop_.RunAllPending();
  standin.Stop();
  qirvo::SetMainMessageLoop(nullptr);
}

void OnlineWorld::TakeServicesDown() {
  down_port_ = std::make_unique<test_support::RefusingPort>();
  EXPECT_NE(0, down_port_->port());
  down_route_ = std::make_unique<test_support::ScopedEnvironment>(
      Qirvo_Net::kConnectToVariable,
      service_standin::RouteEveryHostTo(standin.ConnectTo(),
                                        down_port_->port()));
  standin.Stop();
}

// Returns the song center's own id, not |music_id|. The song center must exist, so this cannot be
// called between Close and the next Open. The announced duration is two seconds whatever the file
// holds.
long OnlineWorld::AddOnlineSong(int music_id,
                                const std::string& file,
                                int bitrate) {
  service_standin::Song song;
  song.music_id = music_id;
  song.name = "song " + std::to_string(music_id);
  song.singer = "singer";
  service_standin::SongUrl url;
  url.file = file;
  url.bitrate = bitrate;
  url.duration = "00:02";
  song.url_list = {url};
  standin.AddSong(song);
  return songs->AddSongItem([music_id](SongUpdateField field, void* value) {
    if (field == kSongFieldMusicId)
      *static_cast<int32_t*>(value) = music_id;
  });
}

DownloadManager::Settings OnlineWorld::DefaultSettings() const {
  DownloadManager::Settings settings;
  settings.cache_folder = UTF8ToWide(cache_folder) + L"/";
  settings.download_folder = UTF8ToWide(download_folder) + L"/";
  // Well below the 30 seconds a wait allows by default, so a stalled transfer can report its end
  // before the test gives up.
  settings.transfer_timeout_ms = 3000;
  return settings;
}

void OnlineWorld::Open() {
  Open(DefaultSettings());
}

void OnlineWorld::Open(DownloadManager::Settings settings) {
  Open(DownloadManager::SettingsSource([settings] { return settings; }));
}

void OnlineWorld::Open(DownloadManager::SettingsSource settings) {
  // The constructor has already made these for the first run; they are missing only after a Close.
  if (!database) {
    exit_manager_ = std::make_unique<base::AtExitManager>();
    database = std::make_unique<DatabaseManager>();
    EXPECT_TRUE(database->Init(UTF8ToWide(folder_ + "/qirvo.db")));
    songs = std::make_unique<SongItemCenter>(database.get(), nullptr);
  }
  songs->LoadData();
  SongUrlCenter::Settings url_settings;
  // Read once here, before the source is moved into the manager: later changes to the settings do
  // not reach the URL center's timeout.
  url_settings.request_timeout_ms = settings().transfer_timeout_ms;
  urls = std::make_unique<SongUrlCenter>(
      database.get(), songs.get(), [url_settings] { return url_settings; },
      [] { return static_cast<int64_t>(time(nullptr)); });
  urls->LoadData();
  manager = std::make_unique<DownloadManager>(database.get(), songs.get(),
                                              urls.get(), std::move(settings));
  // Subscribed before LoadData, so that the events of loading are recorded too.
  manager->AddCacheProgressObserver(&events);
  manager->AddCacheCleanEventObserver(&events);
  manager->AddDownloadProgressObserver(&events);
  manager->AddDownloadTaskChangedObserver(&events);
  manager->LoadData();
  manager->OnConfigChanged();
  // First the manager's work ends, then the loop delivers what that work posted. In the other
  // order Open could return with events still undelivered.
  manager->WaitForIdle();
  main_loop_.RunAllPending();
}

// May be called twice, as when a test closes and the destructor follows. The manager goes first
// because it was given raw pointers to the URL center, the song center and the database.
void OnlineWorld::Close() {
  if (manager) {
    manager->RemoveCacheProgressObserver(&events);
    manager->RemoveCacheCleanEventObserver(&events);
    manager->RemoveDownloadProgressObserver(&events);
    manager->RemoveDownloadTaskChangedObserver(&events);
    manager.reset();
  }
  urls.reset();
  songs.reset();
  if (database) {
    database->Shutdown();
    database.reset();
  }
  exit_manager_.reset();
  main_loop_.RunAllPending();
}

}  // namespace online_test
