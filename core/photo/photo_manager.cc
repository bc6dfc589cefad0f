/*
 * Serves pictures from the disk cache and fetches missing ones. A load is posted to the picture
 * thread, where FindCachedPhoto either reports the file at once or lets the search or download go
 * on. Network answers come in through the two callbacks, are posted to the same thread, and end in
 * a stored file and a notification on the main loop. Artist pictures take two requests, search
 * then download; channels and song lists take one.
 */
#include "core/photo/photo_manager.h"

#include "common/code_page_util.h"
#include "common/file_rw.h"
#include "common/log_output.h"
#include "common/path_util.h"
#include "core/Config/config_ex.h"
#include "core/songcenter/song_item_center.h"
#include "network/network_client.h"

namespace {

const qirvo::LogPosition kSearchFailed = {3, L"PhotoManager", 182};

std::wstring ProgramFolder(ConfigKey key) {
  return ConfigEx::GetInstance()->GetFolder(key, false);
}

}  // namespace

PhotoManager::PhotoManager()
    : PhotoManager(SongItemCenter::GetInstance(), &ProgramFolder) {}

// |songs| is kept as a plain pointer and read on the picture thread, so it must outlive the
// manager.
PhotoManager::PhotoManager(SongItemCenter* songs, Photo::FolderSource folders)
    : baseutils::ThreadInSelf("PhotoManagerThread"),
      songs_(songs),
      link_(std::make_shared<Link>()),
      observers_(std::make_shared<Observers>()) {
  // Pushed in the order of the kinds' values, so that photos_[type] is the cache of that kind.
  for (int type = kPhotoArtist; type <= kPhotoSongList; ++type)
    photos_.push_back(Photo::Create(type, folders));
  link_->manager = this;
  // The callbacks capture the link and not |this|, because the network client may still hold them
  // once the manager is gone.
  std::shared_ptr<Link> link = link_;
  search_callback_ = std::make_shared<PhotoCallback>(
      [link](std::shared_ptr<HttpResponseBase> response) {
        // Held during the whole call, so the destructor cannot get past cutting the link while an
        // answer is being handed over.
        base::AutoLock hold(link->lock);
        if (link->manager)
          link->manager->OnArtistPhotoSearched(response);
      });
  download_callback_ = std::make_shared<PhotoCallback>(
      [link](std::shared_ptr<HttpResponseBase> response) {
        base::AutoLock hold(link->lock);
        if (link->manager)
          link->manager->OnPhotoDownloaded(response);
      });
}

PhotoManager::~PhotoManager() {
  {
    base::AutoLock hold(link_->lock);
    // From here on a late answer finds null and does nothing. This comes before StopThread so that
    // no answer can post to a thread being stopped.
    link_->manager = nullptr;
  }
  search_callback_.reset();
  download_callback_.reset();
  // Stopped while the members still exist, because the posted tasks use |this| directly.
  StopThread();
}

void PhotoManager::LoadArtistPhoto(long song_id) {
  PostToSelf(FROM_HERE, baseutils::NewFunctionTask(
                            [this, song_id] { DoLoadArtistPhoto(song_id); }));
}

void PhotoManager::LoadChannelPhoto(long channel_id,
                                    const std::wstring& name,
                                    const std::wstring& url) {
  // The name and URL are captured by value, as the caller's strings may be gone when the task
  // runs.
  PostToSelf(FROM_HERE, baseutils::NewFunctionTask([=] {
               DoLoadListPhoto(kPhotoChannel, channel_id, name, url);
             }));
}

void PhotoManager::LoadSongListPhoto(long list_id,
                                     const std::wstring& name,
                                     const std::wstring& url) {
  PostToSelf(FROM_HERE, baseutils::NewFunctionTask([=] {
               DoLoadListPhoto(kPhotoSongList, list_id, name, url);
             }));
}

void PhotoManager::AddObserver(PhotoEventObserver* observer) {
  observers_->AddObserver(observer);
}

void PhotoManager::RemoveObserver(PhotoEventObserver* observer) {
  observers_->RemoveObserver(observer);
}

// static
std::wstring PhotoManager::GetListPhotoName(int64_t id,
                                            const std::wstring& name) {
  // The id keeps apart two channels or lists that share a name.
  return std::to_wstring(id) + L"_" + name;
}

void PhotoManager::WaitForIdle() {
  // An empty task queued behind the others. Answers still on the network and notifications waiting
  // on the main loop are not covered.
  RunAndWait(FROM_HERE, [] {});
}

void PhotoManager::DoLoadArtistPhoto(long song_id) {
  if (song_id == -1)
    return;
  if (FindCachedPhoto(kPhotoArtist, song_id, GetArtistPhotoName(song_id)))
    return;
  Notify(FROM_HERE,
         [song_id](PhotoEventObserver* o) { o->OnPhotoSearchBegin(song_id); });
  SongItem song;
  // For an unknown song the base name above was empty, so the cache look-up failed and observers
  // have heard a search begin; no end follows.
  if (!songs_->GetSongItemCopy(song_id, &song))
    return;
  auto request = std::make_shared<PhotoSearchRequest>();
  request->tag = song_id;
  request->title = song.Title;
  request->artist = song.Singer;
  request->x = 76;
  request->y = 76;
  NetworkClient::GetInstance()->CommunicateHttpServer(
      request, std::make_shared<PhotoSearchResponse>(), search_callback_);
}

void PhotoManager::DoLoadListPhoto(int type,
                                   int64_t id,
                                   const std::wstring& name,
                                   const std::wstring& url) {
  if (id == -1)
    return;
  const std::wstring base_name = GetListPhotoName(id, name);
  if (FindCachedPhoto(type, id, base_name))
    return;
  // Without a search item the request uses the URL exactly as given.
  DownloadPhoto(url, id, type, base_name, nullptr);
}

std::wstring PhotoManager::GetArtistPhotoName(long song_id) {
  SongItem song;
  if (!songs_->GetSongItemCopy(song_id, &song))
    return std::wstring();
  // Songs of one singer share one file. Title "T" without a singer gives "T", and song 5 with
  // neither gives "SongId_5".
  if (!song.Singer.empty())
    return song.Singer;
  if (!song.Title.empty())
    return song.Title;
  return L"SongId_" + std::to_wstring(song_id);
}

bool PhotoManager::FindCachedPhoto(int type,
                                   int64_t id,
                                   const std::wstring& base_name) {
  // An empty name means the song is unknown; going on would test for a file called just ".jpg".
  if (base_name.empty())
    return false;
  const std::wstring path = photos_[type]->GetLocalFileName(base_name);
  if (path.empty() || !FileExists(path))
    return false;
  // A cache hit is reported as a finished download, with no begin event before it.
  Notify(FROM_HERE, [=](PhotoEventObserver* o) {
    o->OnPhotoDownloadEnd(id, path, true, static_cast<PhotoType>(type));
  });
  return true;
}

void PhotoManager::DownloadPhoto(const std::wstring& url,
                                 int64_t id,
                                 int type,
                                 const std::wstring& base_name,
                                 std::shared_ptr<PhotoSearchItem> item) {
  Notify(FROM_HERE,
         [id](PhotoEventObserver* o) { o->OnPhotoDownloadBegin(id); });
  auto request = std::make_shared<PhotoDownloadRequest>();
  // The tag has room for 32 bits only, so the full id travels in the response, where
  // OnPhotoDownloaded reads it.
  request->tag = static_cast<int32_t>(id);
  request->url = WideToAnsi(url);
  request->item = item;
  auto response = std::make_shared<PhotoDownloadResponse>();
  response->type = type;
  response->base_name = base_name;
  response->id = id;
  NetworkClient::GetInstance()->CommunicateHttpServer(request, response,
                                                      download_callback_);
}

void PhotoManager::OnArtistPhotoSearched(
    std::shared_ptr<HttpResponseBase> response) {
  // The first call comes from the network client with the link's lock held, so it only posts
  // itself; the second does the work on the picture thread.
  if (!BelongsToSelfThread()) {
    PostToSelf(FROM_HERE, baseutils::NewFunctionTask([this, response] {
                 OnArtistPhotoSearched(response);
               }));
    return;
  }
  auto answer = std::static_pointer_cast<PhotoSearchResponse>(response);
  const long song_id = answer->tag;
  // A failed or unreadable search also ends with no items, so it is reported like a search without
  // hits.
  const bool found = !answer->items.empty();
  Notify(FROM_HERE,
         [=](PhotoEventObserver* o) { o->OnPhotoSearchEnd(song_id, found); });
  if (!found) {
    qirvo::WriteLog(kSearchFailed, L"Search Photo FAILED\uff1a%lld",
                    static_cast<long long>(song_id));
    return;
  }
  // One picture per artist: the first.
  DownloadPhoto(answer->ip, song_id, kPhotoArtist, GetArtistPhotoName(song_id),
                std::make_shared<PhotoSearchItem>(answer->items.front()));
}

void PhotoManager::OnPhotoDownloaded(
    std::shared_ptr<HttpResponseBase> response) {
  if (!BelongsToSelfThread()) {
    PostToSelf(FROM_HERE, baseutils::NewFunctionTask([this, response] {
                 OnPhotoDownloaded(response);
               }));
    return;
  }
  auto answer = std::static_pointer_cast<PhotoDownloadResponse>(response);
  // An error page is no picture: it would be cached for good.
  const std::string bytes = answer->Bytes();
  // Nothing is stored, and observers hear no end event after the begin.
  if (bytes.empty() || answer->base_name.empty())
    return;
  Photo* photo = photos_[answer->type].get();
  const std::wstring path = photo->GetLocalFileName(answer->base_name);
  // GetLocalFileName leaves no slash in the base name, so the last one ends the folder:
  // "/p/42_Jazz.jpg" gives "/p/".
  const std::wstring folder = path.substr(0, path.rfind(L'/') + 1);
  CreateDirectoryRecursive(folder);
  bool written;
  {
    // The inner block destroys the file object before the path is deleted or shown to observers. A
    // short write counts as a failure.
    velk::FileRW file(path, false, true);
    written = file.IsOpen() && file.Write(bytes.data(), bytes.size()) ==
                                   static_cast<int64_t>(bytes.size());
  }
  // The cache tests only whether a file exists, so a partial one left here would be served as the
  // picture from then on.
  if (!written)
    DeleteFileSilent(path);
  const int64_t id = answer->id;
  const PhotoType type = static_cast<PhotoType>(answer->type);
  Notify(FROM_HERE, [=](PhotoEventObserver* o) {
    o->OnPhotoDownloadEnd(id, path, written, type);
  });
}

void PhotoManager::Notify(const tracked_objects::Location& from_here,
                          std::function<void(PhotoEventObserver*)> notify) {
  // A notification still queued when the manager goes finds the list gone and is dropped.
  std::weak_ptr<Observers> weak = observers_;
  auto run = [weak, notify] {
    std::shared_ptr<Observers> observers = weak.lock();
    if (!observers)
      return;
    Observers::Iterator it(*observers);
    while (PhotoEventObserver* observer = it.GetNext())
      notify(observer);
  };
  if (baseutils::IsOnMainLoop()) {
    run();
    return;
  }
  baseutils::PostToMainLoop(from_here, baseutils::NewFunctionTask(run));
}
