// The keeper of the URLs online songs are streamed and downloaded from: all
// known URL items in memory by song and quality, mirrored in the table
// "SongUrlItem"; it answers which URL suits a wanted quality and asks the
// web service for a song's list when the song has none or its URL is stale.
//
// Threads: the store lives on "SongUrlCenterThread". Finds post there and
// wait. A find that has to ask the server waits there for the answer, at
// most the request's time limit and a margin, and not beyond the center's
// end; the network worker hands the answer to it, or posts it to the
// center's thread when nobody waits for it any more.
//
//   std::shared_ptr<SongUrlItem> item =
//       SongUrlCenter::GetInstance()->FindPlayOnlineUrl(song_id, true);

#ifndef CORE_SONGURL_SONG_URL_CENTER_H_
#define CORE_SONGURL_SONG_URL_CENTER_H_

#include <stdint.h>

#include <functional>
#include <map>
#include <memory>
#include <set>
#include <vector>

#include "base/synchronization/lock.h"
#include "common/singleton_adapter.h"
#include "common/thread_in_self.h"
#include "core/songurl/song_url_item.h"
#include "core/songurl/song_url_requests.h"

class DAOSongUrl;
class DatabaseManager;
class GetSongUrlListResponse;
class SongItemCenter;
struct SongUrlWait;

class SongUrlCenter : public SingletonAdapter<SongUrlCenter>,
                      public baseutils::ThreadInSelf {
 public:
  typedef std::shared_ptr<SongUrlItem> ItemPtr;

  struct Settings {
    int32_t play_online_quality = kQualityHigh;
    int32_t download_quality = kQualityHigh;
    // Seconds after which a stored URL is asked again.
    uint32_t url_update_interval = 86400;
    // The whole song-URL request; a server that never answers must not
    // hold the finds (and the downloads waiting on them) for ever.
    int32_t request_timeout_ms = 30000;
  };
  typedef std::function<Settings()> SettingsSource;
  // Seconds since 1970 UTC.
  typedef std::function<int64_t()> Clock;

  // The program's center: the program's database, song center and
  // settings.
  SongUrlCenter();
  SongUrlCenter(DatabaseManager* database,
                SongItemCenter* songs,
                SettingsSource settings,
                Clock clock);
  ~SongUrlCenter() override;

  ItemPtr FindCloserQuality(long song_id, int32_t wanted, bool fetch);
  ItemPtr FindPlayOnlineUrl(long song_id, bool fetch);
  ItemPtr FindDownloadUrl(long song_id);
  // Exactly that quality, from the store only.
  ItemPtr Find(long song_id, int32_t quality);

  void AddSongUrlList(std::vector<ItemPtr> items);
  void AddSongUrlItem(ItemPtr item);
  void AddSongForUpdateUrlItem(long song_id);
  void LoadData();

  // From the request callback, on the network worker thread.
  void OnGetSongUrlListCallback(
      long song_id,
      std::shared_ptr<GetSongUrlListResponse> response);

  // The closest item to |wanted| among |items| (by quality): the exact one,
  // else the best below, else the lowest above, else the first.
  static ItemPtr ClosestQuality(const std::map<int32_t, ItemPtr>& items,
                                int32_t wanted);

  // Runs everything posted so far; for tests.
  void WaitForIdle();

 private:
  friend struct DefaultSingletonTraits<SongUrlCenter>;

  struct SongUrlEntry {
    bool purged = false;
    std::map<int32_t, ItemPtr> items;
  };

  void InnerFindCloserQuality(long song_id,
                              int32_t wanted,
                              bool fetch,
                              ItemPtr* out);
  bool IsStale(const SongUrlItem& item);
  // Sends the song's request; with |wait| returns once it was answered (or
  // the wait gave up).
  void SendRequest(long song_id, bool wait);
  // The answer |wait| was given; null when its time passed or the center
  // ends (the request is then cancelled).
  std::shared_ptr<GetSongUrlListResponse> Await(
      const std::shared_ptr<SongUrlWait>& wait,
      int64_t request_id,
      int32_t timeout_ms);
  void StoreAnswer(long song_id,
                   const std::shared_ptr<GetSongUrlListResponse>& response);
  void PurgeStaleItems(long song_id);
  void AddOrReplace(const ItemPtr& item);
  void InnerLoadData();

  DatabaseManager* database_;
  SongItemCenter* songs_;
  SettingsSource settings_;
  Clock clock_;
  std::shared_ptr<DAOSongUrl> dao_;
  std::map<long, SongUrlEntry> store_;
  std::shared_ptr<GetSongUrlListCallback::Link> link_;
  std::shared_ptr<GetSongUrlListCallback> callback_;
  // The finds waiting for an answer, released when the center ends.
  // Lock order: |waits_lock_| before a wait's own lock.
  base::Lock waits_lock_;
  std::set<std::shared_ptr<SongUrlWait>> waits_;  // Guarded by |waits_lock_|.
  bool ending_ = false;                           // Guarded by |waits_lock_|.
  bool interval_read_ = false;
  uint32_t interval_ = 86400;

  DISALLOW_COPY_AND_ASSIGN(SongUrlCenter);
};

#endif  // CORE_SONGURL_SONG_URL_CENTER_H_
