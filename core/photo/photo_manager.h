// The pictures shown beside the music: the artist of a song, a radio
// channel, a shared song list. Each is cached as a JPEG in its kind's
// folder and used for as long as the file exists; a missing artist picture
// is searched on the picture service (the first hit is downloaded), the
// others are downloaded from the URL the caller gives.
//
// Threads: loads and answers run on "PhotoManagerThread"; observers hear on
// the main loop (add and remove them there).
//
//   PhotoManager::GetInstance()->LoadArtistPhoto(song_id);

#ifndef CORE_PHOTO_PHOTO_MANAGER_H_
#define CORE_PHOTO_PHOTO_MANAGER_H_

#include <stdint.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "base/observer_list.h"
#include "base/synchronization/lock.h"
#include "base/tracked.h"
#include "common/singleton_adapter.h"
#include "common/thread_in_self.h"
#include "core/photo/photo.h"
#include "core/photo/photo_event_observer.h"
#include "core/photo/photo_requests.h"

class HttpResponseBase;
class SongItemCenter;

class PhotoManager : public SingletonAdapter<PhotoManager>,
                     public baseutils::ThreadInSelf {
 public:
  // The program's manager: its song center and picture folders.
  PhotoManager();
  PhotoManager(SongItemCenter* songs, Photo::FolderSource folders);
  ~PhotoManager() override;

  void LoadArtistPhoto(long song_id);
  void LoadChannelPhoto(long channel_id,
                        const std::wstring& name,
                        const std::wstring& url);
  void LoadSongListPhoto(long list_id,
                         const std::wstring& name,
                         const std::wstring& url);

  // On the main loop.
  void AddObserver(PhotoEventObserver* observer);
  void RemoveObserver(PhotoEventObserver* observer);

  // "42_Jazz" for channel 42 named Jazz.
  static std::wstring GetListPhotoName(int64_t id, const std::wstring& name);

  // Runs everything posted so far; for tests.
  void WaitForIdle();

 private:
  friend struct DefaultSingletonTraits<PhotoManager>;
  typedef ObserverList<PhotoEventObserver> Observers;

  // On the picture thread.
  void DoLoadArtistPhoto(long song_id);
  void DoLoadListPhoto(int type,
                       int64_t id,
                       const std::wstring& name,
                       const std::wstring& url);
  std::wstring GetArtistPhotoName(long song_id);
  bool FindCachedPhoto(int type, int64_t id, const std::wstring& base_name);
  void DownloadPhoto(const std::wstring& url,
                     int64_t id,
                     int type,
                     const std::wstring& base_name,
                     std::shared_ptr<PhotoSearchItem> item);
  void OnArtistPhotoSearched(std::shared_ptr<HttpResponseBase> response);
  void OnPhotoDownloaded(std::shared_ptr<HttpResponseBase> response);

  void Notify(const tracked_objects::Location& from_here,
              std::function<void(PhotoEventObserver*)> notify);

  SongItemCenter* songs_;
  std::vector<std::unique_ptr<Photo>> photos_;

  // The callbacks reach the manager through this link, cut before the
  // manager goes.
  struct Link {
    base::Lock lock;
    PhotoManager* manager = nullptr;
  };
  std::shared_ptr<Link> link_;
  std::shared_ptr<PhotoCallback> search_callback_;
  std::shared_ptr<PhotoCallback> download_callback_;
  std::shared_ptr<Observers> observers_;

  DISALLOW_COPY_AND_ASSIGN(PhotoManager);
};

#endif  // CORE_PHOTO_PHOTO_MANAGER_H_
