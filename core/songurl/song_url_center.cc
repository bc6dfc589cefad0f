/*
 * Keeps the URLs of online songs by song and quality, in memory and in the database, and fetches
 * them again when they are missing or too old. The store is touched on the center's own thread:
 * public calls post to it or run there and wait, so it needs no lock. SendRequest asks the service
 * that knows the song; its answer goes to a waiting find through a SongUrlWait, or is posted back
 * to the thread, and in both cases ends in StoreAnswer. Each wait has its own lock, and the set of
 * waits has another, so that the destructor can wake a blocked find.
 */
#include "core/songurl/song_url_center.h"

#include <time.h>

#include <utility>

#include "base/time.h"
#include "base/tracked.h"
#include "core/Config/config_ex.h"
#include "core/database/database_manager.h"
#include "core/songcenter/song_item_center.h"
#include "core/songurl/dao_song_url.h"
#include "core/songurl/song_url_requests.h"
#include "network/network_client.h"

namespace {

// The request timeout is not read from the configuration and keeps the value Settings starts with.
SongUrlCenter::Settings ReadConfig() {
  SongUrlCenter::Settings settings;
  ConfigEx* config = ConfigEx::GetInstance();
  settings.play_online_quality = config->GetInt(kConfigPlayOnlineQualityLevel);
  settings.download_quality = config->GetInt(kConfigDownloadQualityLevel);
  settings.url_update_interval =
      static_cast<uint32_t>(config->GetInt(kConfigUrlItemUpdateInterval));
  return settings;
}

// Whole seconds, the unit in which UrlUpdateTime and the update interval are compared.
int64_t Now() {
  return static_cast<int64_t>(time(nullptr));
}

}  // namespace

SongUrlCenter::SongUrlCenter()
    : SongUrlCenter(DatabaseManager::GetInstance(),
                    SongItemCenter::GetInstance(),
                    &ReadConfig,
                    &Now) {}

// Database, songs, settings and clock are passed in, so the center can run with substitutes. Both
// pointers may be null: without a database no table is set up, and without songs no request is
// sent.
SongUrlCenter::SongUrlCenter(DatabaseManager* database,
                             SongItemCenter* songs,
                             SettingsSource settings,
                             Clock clock)
    : baseutils::ThreadInSelf("SongUrlCenterThread"),
      database_(database),
      songs_(songs),
      settings_(std::move(settings)),
      clock_(std::move(clock)),
      dao_(std::make_shared<DAOSongUrl>()),
      link_(std::make_shared<GetSongUrlListCallback::Link>()),
      callback_(std::make_shared<GetSongUrlListCallback>(link_)) {
  link_->center = this;
  if (database_)
    database_->InitTable(dao_);
}

// The order matters: first late answers are cut off, then blocked finds are woken, and then the
// thread is stopped. Stopping first would leave StopThread waiting for a find that still sits out
// its timeout.
SongUrlCenter::~SongUrlCenter() {
  {
    // A late answer finds no center.
    base::AutoLock hold(link_->lock);
    link_->center = nullptr;
  }
  {
    // A find waiting on the center's thread gives up at once.
    base::AutoLock hold(waits_lock_);
    // Set under the lock that SendRequest takes to register a wait, so a wait is either in the set
    // and woken below or not started at all.
    ending_ = true;
    for (const std::shared_ptr<SongUrlWait>& wait : waits_) {
      // The wait's lock is taken inside waits_lock_; Await takes the two one after the other, so
      // the nesting cannot deadlock with it.
      base::AutoLock wait_hold(wait->lock);
      wait->waiting = false;
      wait->changed.Signal();
    }
  }
  StopThread();
  callback_.reset();
}

SongUrlCenter::ItemPtr SongUrlCenter::FindCloserQuality(long song_id,
                                                        int32_t wanted,
                                                        bool fetch) {
  ItemPtr out;
  // The closure captures locals by reference, which relies on RunAndWait returning only after the
  // closure has run.
  RunAndWait(FROM_HERE,
             [&] { InnerFindCloserQuality(song_id, wanted, fetch, &out); });
  return out;
}

SongUrlCenter::ItemPtr SongUrlCenter::FindPlayOnlineUrl(long song_id,
                                                        bool fetch) {
  // The settings are read on the caller's thread here but on the center's thread in IsStale and
  // SendRequest, so the source must bear calls from several threads.
  return FindCloserQuality(song_id, settings_().play_online_quality, fetch);
}

SongUrlCenter::ItemPtr SongUrlCenter::FindDownloadUrl(long song_id) {
  return FindCloserQuality(song_id, settings_().download_quality, true);
}

// Looks up the exact quality in memory, without a request and without an age check; null when
// there is none.
SongUrlCenter::ItemPtr SongUrlCenter::Find(long song_id, int32_t quality) {
  ItemPtr out;
  RunAndWait(FROM_HERE, [&] {
    auto entry = store_.find(song_id);
    if (entry == store_.end())
      return;
    auto item = entry->second.items.find(quality);
    if (item != entry->second.items.end())
      out = item->second;
  });
  return out;
}

void SongUrlCenter::AddSongUrlList(std::vector<ItemPtr> items) {
  if (!BelongsToSelfThread()) {
    // The list is captured by value because the caller does not wait, and the method calls itself
    // again on the center's thread.
    PostToSelf(FROM_HERE, baseutils::NewFunctionTask(
                              [this, items] { AddSongUrlList(items); }));
    return;
  }
  for (const ItemPtr& item : items) {
    if (item)
      AddOrReplace(item);
  }
}

void SongUrlCenter::AddSongUrlItem(ItemPtr item) {
  AddSongUrlList(std::vector<ItemPtr>{std::move(item)});
}

void SongUrlCenter::AddSongForUpdateUrlItem(long song_id) {
  if (!BelongsToSelfThread()) {
    PostToSelf(FROM_HERE, baseutils::NewFunctionTask([this, song_id] {
                 AddSongForUpdateUrlItem(song_id);
               }));
    return;
  }
  // A song with an entry is left alone, even if its URLs are old; the answer is not waited for and
  // is stored when it arrives.
  if (store_.find(song_id) == store_.end())
    SendRequest(song_id, false);
}

void SongUrlCenter::LoadData() {
  if (!BelongsToSelfThread()) {
    PostToSelf(FROM_HERE,
               baseutils::NewFunctionTask([this] { InnerLoadData(); }));
    return;
  }
  InnerLoadData();
}

void SongUrlCenter::WaitForIdle() {
  // The empty closure marks a point in the task queue, which relies on tasks running in the order
  // they were posted. Answers still on the network are not covered.
  RunAndWait(FROM_HERE, [] {});
}

// static
SongUrlCenter::ItemPtr SongUrlCenter::ClosestQuality(
    const std::map<int32_t, ItemPtr>& items,
    int32_t wanted) {
  if (items.empty())
    return nullptr;
  // Zero means that nothing was found on that side. With qualities 2 and 4 stored, wanting 4
  // returns at once, wanting 3 gives lower = 2, and wanting 1 gives upper = 2.
  int32_t upper = 0;
  int32_t lower = 0;
  for (const auto& item : items) {
    const int32_t quality = item.first;
    if (quality == wanted)
      return item.second;
    if (quality > wanted) {
      if (upper == 0 || quality < upper)
        upper = quality;
    } else if (quality > lower) {
      lower = quality;
    }
  }
  // A lower quality is preferred to a higher one, even when the higher one is just as near.
  if (lower != 0)
    return items.at(lower);
  if (upper != 0)
    return items.at(upper);
  // Reached when neither mark was set, as with a lone key of 0 and a wanted quality of 3.
  return items.begin()->second;
}

void SongUrlCenter::InnerFindCloserQuality(long song_id,
                                           int32_t wanted,
                                           bool fetch,
                                           ItemPtr* out) {
  auto entry = store_.find(song_id);
  if (entry == store_.end() && fetch) {
    SendRequest(song_id, true);
    // Looked up again because the waiting SendRequest stores the answer, which can create the
    // entry.
    entry = store_.find(song_id);
  }
  if (entry == store_.end() || entry->second.items.empty())
    return;
  *out = ClosestQuality(entry->second.items, wanted);
  if (*out && IsStale(**out)) {
    SendRequest(song_id, true);
    // The refresh can purge and replace items, so the choice is made anew. If no answer came, the
    // store is unchanged and the old item is returned again.
    entry = store_.find(song_id);
    if (entry != store_.end())
      *out = ClosestQuality(entry->second.items, wanted);
  }
}

bool SongUrlCenter::IsStale(const SongUrlItem& item) {
  // The interval is read once and kept, so a later change of the setting has no effect on this
  // center.
  if (!interval_read_) {
    interval_ = settings_().url_update_interval;
    interval_read_ = true;
  }
  // An item is stale from exactly the interval on: with 3600, one stored at 1000 is stale at 4600.
  // If the clock was set back the age is negative and the item counts as fresh.
  return clock_() - item.UrlUpdateTime >= static_cast<int64_t>(interval_);
}

void SongUrlCenter::SendRequest(long song_id, bool wait) {
  if (!songs_)
    return;
  SongItem song;
  if (!songs_->GetSongItemCopy(song_id, &song))
    return;
  std::shared_ptr<HttpRequestBase> request;
  std::shared_ptr<GetSongUrlListResponse> response;
  // MusicId2 takes precedence when a song has both ids; a song with neither is not asked for.
  if (song.MusicId2 != 0) {
    auto fm = std::make_shared<GetFMSongUrlListRequest>();
    fm->musicId = song.MusicId2;
    request = fm;
    response = std::make_shared<GetFMSongUrlListResponse>();
  } else if (song.MusicId != 0) {
    auto qv = std::make_shared<GetQVSongUrlListRequest>();
    qv->musicId = song.MusicId;
    request = qv;
    response = std::make_shared<GetQVSongUrlListResponse>();
  } else {
    return;
  }
  // The tag holds the center's own song id, which differs from the service's musicId.
  request->tag = song_id;
  const int32_t timeout_ms = settings_().request_timeout_ms;
  request->timeoutMs = timeout_ms;
  if (wait) {
    // The wait must be attached and registered before the request goes out, because the answer may
    // arrive on another thread at once.
    response->wait = std::make_shared<SongUrlWait>();
    base::AutoLock hold(waits_lock_);
    if (ending_)
      return;
    waits_.insert(response->wait);
  }
  std::shared_ptr<SongUrlWait> waiting = response->wait;
  const int64_t id = NetworkClient::GetInstance()->CommunicateHttpServer(
      request, response, callback_);
  // Without a wait the answer takes the posted path in OnGetSongUrlListCallback.
  if (!waiting)
    return;
  if (std::shared_ptr<GetSongUrlListResponse> answer =
          Await(waiting, id, timeout_ms)) {
    StoreAnswer(song_id, answer);
  }
}

std::shared_ptr<GetSongUrlListResponse> SongUrlCenter::Await(
    const std::shared_ptr<SongUrlWait>& wait,
    int64_t request_id,
    int32_t timeout_ms) {
  // Beyond the request's own limit: time in the HTTP client's queue.
  const base::TimeTicks give_up =
      base::TimeTicks::Now() +
      base::TimeDelta::FromMilliseconds(int64_t{timeout_ms} + 10000);
  std::shared_ptr<GetSongUrlListResponse> answer;
  {
    base::AutoLock hold(wait->lock);
    // The conditions are checked before sleeping, so an answer that is already there is taken at
    // once. The time left is computed from a fixed deadline, so early wake-ups do not prolong the
    // wait.
    while (wait->waiting && !wait->answer) {
      const base::TimeDelta left = give_up - base::TimeTicks::Now();
      if (left <= base::TimeDelta())
        break;
      wait->changed.TimedWait(left);
    }
    // Cleared under the lock, so an answer that comes later is posted to the thread and not left
    // in a wait nobody reads.
    wait->waiting = false;
    answer = std::move(wait->answer);
  }
  {
    base::AutoLock hold(waits_lock_);
    waits_.erase(wait);
  }
  // Reached without an answer after the deadline or when the destructor ended the wait.
  if (!answer)
    NetworkClient::GetInstance()->CancelRequest(request_id);
  return answer;
}

void SongUrlCenter::OnGetSongUrlListCallback(
    long song_id,
    std::shared_ptr<GetSongUrlListResponse> response) {
  if (std::shared_ptr<SongUrlWait> wait = response->wait) {
    base::AutoLock hold(wait->lock);
    // The center's thread is blocked in Await at this point and could not run a posted task, so
    // the answer is handed over directly.
    if (wait->waiting) {
      // The find stores it on the center's thread.
      wait->answer = response;
      wait->changed.Signal();
      return;
    }
  }
  PostToSelf(FROM_HERE, baseutils::NewFunctionTask([this, song_id, response] {
               StoreAnswer(song_id, response);
             }));
}

void SongUrlCenter::StoreAnswer(
    long song_id,
    const std::shared_ptr<GetSongUrlListResponse>& response) {
  // An empty answer changes nothing; the use of urlList[0] below depends on this check.
  if (response->urlList.empty())
    return;
  SongItem song;
  if (songs_ && songs_->GetSongItemCopy(song_id, &song)) {
    // Texts from the service fill empty fields only, so a title, singer or album the song already
    // has is kept.
    if (song.Title.empty() && !response->songName.empty()) {
      songs_->UpdateSongItemStringValue(song_id, kSongFieldTitle,
                                        response->songName);
    }
    if (song.Singer.empty() && !response->singerName.empty()) {
      songs_->UpdateSongItemStringValue(song_id, kSongFieldSinger,
                                        response->singerName);
    }
    if (song.Album.empty() && !response->albumName.empty()) {
      songs_->UpdateSongItemStringValue(song_id, kSongFieldAlbum,
                                        response->albumName);
    }
    // Equal start and end times mean that no length is known yet; the first item's Duration fills
    // it in.
    if (song.EndTime == song.StartTime) {
      songs_->UpdateSongItemIntegerValue(song_id, kSongFieldEndTime,
                                         response->urlList[0]->Duration);
    }
  }
  for (const ItemPtr& item : response->urlList) {
    // Purging comes before adding because AddOrReplace stamps the item with the current time. Old
    // qualities that the answer does not contain are dropped this way.
    PurgeStaleItems(song_id);
    AddOrReplace(item);
  }
}

void SongUrlCenter::PurgeStaleItems(long song_id) {
  auto entry = store_.find(song_id);
  // The flag limits the purge to once per entry; it also returns when the song has no entry yet.
  if (entry == store_.end() || entry->second.purged)
    return;
  auto& items = entry->second.items;
  for (auto it = items.begin(); it != items.end();) {
    if (IsStale(*it->second)) {
      // The row is deleted first because the call reads through the iterator that erase then
      // invalidates.
      dao_->DeleteUrl(it->second->SongId, it->first);
      it = items.erase(it);
    } else {
      ++it;
    }
  }
  entry->second.purged = true;
}

void SongUrlCenter::AddOrReplace(const ItemPtr& item) {
  SongUrlEntry& entry = store_[item->SongId];
  // Must be determined before the assignment, which creates the key; it decides between inserting
  // a row and updating one.
  const bool is_new = entry.items.find(item->Quality) == entry.items.end();
  entry.items[item->Quality] = item;
  // Stamped before the write so that the row carries the new time. The item is shared with the
  // caller, who sees the change too.
  item->UrlUpdateTime = clock_();
  if (is_new)
    dao_->InsertItem(*item);
  else
    dao_->UpdateItem(*item);
}

void SongUrlCenter::InnerLoadData() {
  // The rows are gathered first and changed after the load has finished, so the table is not
  // modified while it is being read.
  std::vector<ItemPtr> rows;
  dao_->LoadAllItems(
      [&rows](const DAOSongUrl::ItemList& items) { rows = items; });
  for (const ItemPtr& item : rows) {
    const int32_t quality =
        DAOSongUrl::RenumberQuality(item->Quality, item->Bitrate);
    if (quality != item->Quality) {
      // The quality is part of the key, so the row is deleted under its old number and inserted
      // under the new one. A row numbered 3 at 320 moves to kQualitySuperHigh.
      dao_->DeleteUrl(item->SongId, item->Quality);
      item->Quality = quality;
      dao_->InsertItem(*item);
    }
    // Stored directly and not through AddOrReplace, which would stamp the current time and make
    // old URLs look fresh.
    store_[item->SongId].items[item->Quality] = item;
  }
  for (const auto& entry : store_) {
    for (const auto& item : entry.second.items) {
      if (IsStale(*item.second)) {
        // One stale item is enough to ask for the whole song, hence the break. The request does
        // not wait, so the store is not changed while the loop walks over it.
        SendRequest(entry.first, false);
        break;
      }
    }
  }
}
