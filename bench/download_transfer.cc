// The transfer path of songs next to plain libcurl fetching the same file
// from the same in-process stand-in of the web services: a kept download
// (range request, every block written to the partial file and its row
// saved, then the move to the final name) and an online-listen fetch into
// memory (written to the cache folder at the end), each against libcurl
// writing to a file or appending to memory. Then the receive-speed limit:
// a download under each limit of the speed setting for 10 s.
//
//   download_transfer [MiB] [limit seconds]   (default 32 and 10; 0 s
//   leaves the limits out)

#include <curl/curl.h>
#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "HttpClient/CURLWraper/connect_to.h"
#include "base/at_exit.h"
#include "base/message_loop.h"
#include "base/utf_string_conversions.h"
#include "common/main_message_loop.h"
#include "common/thread_in_self.h"
#include "core/database/database_manager.h"
#include "core/download/download_manager.h"
#include "core/download/download_observers.h"
#include "core/download/recv_speed_control.h"
#include "core/songcenter/song_item_center.h"
#include "core/songurl/song_url_center.h"
#include "service_standin/service_standin.h"

namespace {

typedef std::chrono::steady_clock Clock;

double Seconds(Clock::time_point since) {
  return std::chrono::duration<double>(Clock::now() - since).count();
}

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

// Ends the main loop's run at the end of the song it waits for.
class EndWaiter : public DownloadProgressObserver,
                  public CacheProgressObserver {
 public:
  void DownloadBegin(DownloadTaskPtr task) override {}
  void DownloadProgress(DownloadTaskPtr task, int percent) override {}
  void DownloadEnd(DownloadTaskPtr task, DownloadResult result) override {
    Ended(task->SongId, result);
  }
  void OnCacheBegin(DownloadTaskPtr task) override {}
  void OnCaching(DownloadTaskPtr task, int percent) override {}
  void OnCacheEnd(DownloadTaskPtr task, DownloadResult result) override {
    Ended(task->SongId, result);
  }

  // False when the song's transfer failed.
  bool Wait(long song_id) {
    song_id_ = song_id;
    MessageLoop::current()->Run();
    return ok_;
  }

 private:
  void Ended(long song_id, DownloadResult result) {
    if (song_id != song_id_)
      return;
    ok_ = result == kDownloadSucceeded;
    song_id_ = -1;
    MessageLoop::current()->Quit();
  }
  long song_id_ = -1;
  bool ok_ = false;
};

size_t ToFile(char* data, size_t size, size_t count, void* file) {
  return fwrite(data, size, count, static_cast<FILE*>(file)) * size;
}

size_t ToMemory(char* data, size_t size, size_t count, void* body) {
  static_cast<std::string*>(body)->append(data, size * count);
  return size * count;
}

// libcurl alone: the file from byte 0, into |file| or memory.
bool CurlFetch(const std::string& url,
               const std::string& connect_to,
               const std::string& file,
               size_t expected) {
  CURL* handle = curl_easy_init();
  curl_slist* route = curl_slist_append(nullptr, connect_to.c_str());
  std::string body;
  FILE* out = file.empty() ? nullptr : fopen(file.c_str(), "wb");
  curl_easy_setopt(handle, CURLOPT_URL, url.c_str());
  curl_easy_setopt(handle, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(handle, CURLOPT_CONNECT_TO, route);
  curl_easy_setopt(handle, CURLOPT_RANGE, "0-");
  if (out) {
    curl_easy_setopt(handle, CURLOPT_WRITEFUNCTION, &ToFile);
    curl_easy_setopt(handle, CURLOPT_WRITEDATA, out);
  } else {
    curl_easy_setopt(handle, CURLOPT_WRITEFUNCTION, &ToMemory);
    curl_easy_setopt(handle, CURLOPT_WRITEDATA, &body);
  }
  const CURLcode code = curl_easy_perform(handle);
  curl_easy_cleanup(handle);
  curl_slist_free_all(route);
  size_t got = body.size();
  if (out) {
    got = static_cast<size_t>(ftell(out));
    fclose(out);
    unlink(file.c_str());
  }
  return code == CURLE_OK && got == expected;
}

// One big file, and |songs| songs whose URLs all name it.
bool StartStandin(size_t size,
                  int songs,
                  service_standin::ServiceStandin* standin) {
  std::string bytes(size, '\0');
  for (size_t i = 0; i < size; ++i)
    bytes[i] = static_cast<char>(i * 7 + (i >> 11));
  standin->AddFile("/files/big.mp3", bytes);
  for (int i = 0; i < songs; ++i) {
    service_standin::Song song;
    song.music_id = 1000 + i;
    song.name = "song " + std::to_string(i);
    song.singer = "bench";
    service_standin::SongUrl url;
    url.file = "big.mp3";
    url.bitrate = 128;
    url.duration = "04:00";
    song.url_list = {url};
    standin->AddSong(song);
  }
  return standin->Start();
}

// How much of |song| arrives in |seconds| under the speed limit |index|
// (already set), printed against the limit.
void MeasureLimit(DownloadManager* manager, long song, int index, int seconds) {
  manager->OnConfigChanged();
  manager->WaitForIdle();
  manager->DownloadSong(song);
  DownloadTaskPtr task;
  while (!task || task->State != kDownloadDownloading) {
    usleep(10000);
    task = manager->FindDownloadTask(song);
  }
  const uint32_t before = task->Size;
  const Clock::time_point start = Clock::now();
  usleep(seconds * 1000000);
  const uint32_t got = task->Size - before;
  const double elapsed = Seconds(start);
  manager->Stop(song);
  manager->WaitForIdle();
  const double limit = RecvSpeedControl::LimitForIndex(index);
  printf("limit %3u KiB/s: %7.1f KiB/s over %.1f s, ratio %.3f\n",
         RecvSpeedControl::kSpeedTable[index], got / elapsed / 1024.0, elapsed,
         got / elapsed / limit);
}

}  // namespace

int main(int argc, char** argv) {
  const size_t mib = argc > 1 ? static_cast<size_t>(atoi(argv[1])) : 32;
  const int limit_seconds = argc > 2 ? atoi(argv[2]) : 10;
  const size_t size = mib * 1024 * 1024;
  char folder_template[] = "/tmp/download_transfer.XXXXXX";
  const std::string folder = mkdtemp(folder_template);
  const std::string cache_folder = folder + "/cache/";
  const std::string download_folder = folder + "/downloads/";
  if (system(("mkdir -p '" + cache_folder + "' '" + download_folder + "'")
                 .c_str()) != 0) {
    return 1;
  }

  service_standin::ServiceStandin standin;
  const int kSongs = 64;
  if (!StartStandin(size, kSongs, &standin)) {
    fprintf(stderr, "download_transfer: the stand-in cannot listen\n");
    return 1;
  }
  setenv(Qirvo_Net::kConnectToVariable, standin.ConnectTo().c_str(), 1);
  const std::string url = service_standin::ServiceStandin::FileUrl("big.mp3");
  const std::string connect_to = standin.ConnectToFor("media.qirvo.net", 80);

  MessageLoop main_loop;
  qirvo::SetMainMessageLoop(&main_loop);
  int result = 0;
  {
    base::AtExitManager exit_manager;
    DatabaseManager database;
    if (!database.Init(UTF8ToWide(folder + "/qirvo.db")))
      return 1;
    auto songs = std::make_unique<SongItemCenter>(&database, nullptr);
    songs->LoadData();
    std::vector<long> ids;
    for (int i = 0; i < kSongs; ++i) {
      const int music_id = 1000 + i;
      ids.push_back(
          songs->AddSongItem([music_id](SongUpdateField field, void* value) {
            if (field == kSongFieldMusicId)
              *static_cast<int32_t*>(value) = music_id;
          }));
    }
    auto urls = std::make_unique<SongUrlCenter>(
        &database, songs.get(), [] { return SongUrlCenter::Settings(); },
        [] { return static_cast<int64_t>(time(nullptr)); });
    urls->LoadData();
    auto speed_index = std::make_shared<int>(0);
    auto owned_manager = std::make_unique<DownloadManager>(
        &database, songs.get(), urls.get(), [&, speed_index] {
          DownloadManager::Settings settings;
          settings.cache_folder = UTF8ToWide(cache_folder);
          settings.download_folder = UTF8ToWide(download_folder);
          settings.max_speed_index = *speed_index;
          // Above any whole transfer here: no restart inside a measurement.
          settings.transfer_timeout_ms = 600000;
          return settings;
        });
    DownloadManager& manager = *owned_manager;
    EndWaiter waiter;
    manager.AddDownloadProgressObserver(&waiter);
    manager.AddCacheProgressObserver(&waiter);
    manager.LoadData();
    manager.OnConfigChanged();
    manager.WaitForIdle();

    // Each round takes new songs, so that neither side meets a finished
    // file; the two sides alternate while the machine's load changes.
    const int kRounds = 5;
    int next = 0;
    int failures = 0;
    std::vector<double> download, curl_file, listen, curl_memory;
    auto rate = [size](double seconds) { return size / seconds / 1048576.0; };
    for (int round = 0; round < kRounds; ++round) {
      const long kept = ids[next++];
      Clock::time_point start = Clock::now();
      manager.DownloadSong(kept);
      failures += !waiter.Wait(kept);
      download.push_back(rate(Seconds(start)));

      start = Clock::now();
      failures +=
          !CurlFetch(url, connect_to, download_folder + "curl.bin", size);
      curl_file.push_back(rate(Seconds(start)));

      const long heard = ids[next++];
      start = Clock::now();
      manager.DownloadForPlayOnline(heard);
      failures += !waiter.Wait(heard);
      listen.push_back(rate(Seconds(start)));

      start = Clock::now();
      failures += !CurlFetch(url, connect_to, std::string(), size);
      curl_memory.push_back(rate(Seconds(start)));
    }
    printf("%zu MiB from the stand-in over loopback, median of %d rounds\n",
           mib, kRounds);
    printf(
        "kept download:      %8.1f MiB/s   libcurl to a file:   %8.1f MiB/s"
        "   ratio %.2f\n",
        Median(download), Median(curl_file),
        Median(download) / Median(curl_file));
    printf(
        "online-listen fetch: %7.1f MiB/s   libcurl to memory:   %8.1f MiB/s"
        "   ratio %.2f\n",
        Median(listen), Median(curl_memory),
        Median(listen) / Median(curl_memory));

    // The limits: how much arrives in |limit_seconds| under each.
    for (int index = 1; limit_seconds > 0 && index < 5; ++index) {
      *speed_index = index;
      MeasureLimit(&manager, ids[next++], index, limit_seconds);
    }
    main_loop.RunAllPending();
    manager.RemoveDownloadProgressObserver(&waiter);
    manager.RemoveCacheProgressObserver(&waiter);
    if (failures) {
      fprintf(stderr, "download_transfer: %d transfers failed\n", failures);
      result = 1;
    }
    // Dropped before the parts they use, as at the program's exit.
    owned_manager.reset();
    urls.reset();
    songs.reset();
    database.Shutdown();
  }
  standin.Stop();
  qirvo::SetMainMessageLoop(nullptr);
  if (system(("rm -rf '" + folder + "'").c_str()) != 0)
    result = 1;
  return result;
}
