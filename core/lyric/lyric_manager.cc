/*
 * Finds, downloads, parses and hands out the lyric of the current song. Loads, searches, offset
 * changes and network answers are posted to the manager's own thread, so state_, current_song_id_,
 * current_lyric_ and loaded_offset_ need no lock. A load tries the song's stored file first;
 * otherwise it can go through search, best hit, download and save, and back to LoadLyricFromFile.
 * Observers are told of the steps on the main loop. A manual search stops once its hits are
 * reported, and LoadLyricItem continues with the listener's choice.
 */
#include "core/lyric/lyric_manager.h"

#include "base/string_number_conversions.h"
#include "base/synchronization/lock.h"
#include "common/code_page_util.h"
#include "common/file_rw.h"
#include "common/path_util.h"
#include "common/replace_file.h"
#include "core/Config/config_ex.h"
#include "core/lyric/lyric_parser.h"
#include "core/lyric/lyric_requests.h"
#include "core/lyric/lyric_writer.h"
#include "core/songcenter/song_item_center.h"
#include "network/network_client.h"

namespace {

std::wstring ProgramLyricFolder() {
  return ConfigEx::GetInstance()->GetFolder(kConfigLyricDirectory, false);
}

// A slash in a title would otherwise turn into a folder in the path; a/b becomes a_b.
std::wstring SafeFileNamePart(std::wstring text) {
  for (wchar_t& c : text) {
    if (c == L'/' || c == L'\0')
      c = L'_';
  }
  return text;
}

// True for a file directly in |folder|, which must end in a slash: with /l/ the path /l/a.lrc is
// inside and /l/b/a.lrc is not. An empty folder contains nothing, so LoadLyricFromFile then
// deletes nothing.
bool IsInside(const std::wstring& path, const std::wstring& folder) {
  return !folder.empty() && path.size() > folder.size() &&
         path.compare(0, folder.size(), folder) == 0 &&
         path.find(L'/', folder.size()) == std::wstring::npos;
}

}  // namespace

LyricManager::LyricManager()
    : LyricManager(SongItemCenter::GetInstance(), &ProgramLyricFolder) {}

LyricManager::LyricManager(SongItemCenter* songs, FolderSource lyric_folder)
    : baseutils::ThreadInSelf("LyricManagerThread"),
      songs_(songs),
      lyric_folder_(std::move(lyric_folder)),
      parser_(new qirvo::LyricParser),
      link_(std::make_shared<Link>()),
      observers_(std::make_shared<Observers>()) {
  link_->manager = this;
  // A local copy to capture: naming link_ inside the lambda would capture this, which a late
  // response may outlive.
  std::shared_ptr<Link> link = link_;
  search_callback_ = std::make_shared<LyricSearchCallback>(
      [link](std::shared_ptr<LyricSearchResponse> response) {
        // Held through the call, so the destructor cannot get past its own lock while a response
        // is being posted.
        base::AutoLock hold(link->lock);
        if (link->manager)
          link->manager->OnLyricSearched(response);
      });
  download_callback_ = std::make_shared<LyricDownloadCallback>(
      [link](std::shared_ptr<LyricDownloadResponse> response) {
        base::AutoLock hold(link->lock);
        if (link->manager)
          link->manager->OnLyricDownloaded(response);
      });
}

LyricManager::~LyricManager() {
  {
    // Comes first: from here on late responses find no manager and are dropped, so none posts to
    // the thread after it has stopped.
    base::AutoLock hold(link_->lock);
    link_->manager = nullptr;
  }
  search_callback_.reset();
  download_callback_.reset();
  // Queued tasks hold a plain this, so the thread must end before the members do.
  StopThread();
}

void LyricManager::LoadLyric(long song_id) {
  PostToSelf(FROM_HERE, baseutils::NewFunctionTask(
                            [this, song_id] { DoLoadLyric(song_id); }));
}

void LyricManager::SearchLyric(long song_id,
                               const std::wstring& title,
                               const std::wstring& artist,
                               int32_t duration) {
  // Copies the strings, since the caller's references may be gone when the task runs.
  PostToSelf(FROM_HERE, baseutils::NewFunctionTask([=] {
               DoSearchLyric(song_id, title, artist, duration, true);
             }));
}

void LyricManager::LoadLyricItem(long song_id, const LyricSearchItem& item) {
  PostToSelf(FROM_HERE, baseutils::NewFunctionTask(
                            [=] { DownloadLyricItem(song_id, item, true); }));
}

void LyricManager::LoadLyricFile(long song_id, const std::wstring& path) {
  PostToSelf(FROM_HERE, baseutils::NewFunctionTask(
                            [=] { LoadLyricFromFile(song_id, true, path); }));
}

// The getters do not start the thread: the desktop lyric asks as it is made
// at start, and a manager that never had a song answers idle and no lyric.
LyricManager::LyricState LyricManager::GetLyricState(long song_id) {
  LyricState state = kIdle;
  // Capturing by reference works because the call waits for the task. A song other than the
  // current one is answered with kIdle.
  RunAndWaitIfStarted(FROM_HERE, [&] {
    if (song_id == current_song_id_)
      state = state_;
  });
  return state;
}

std::shared_ptr<qirvo::Lyric> LyricManager::GetLyric(long song_id) {
  std::shared_ptr<qirvo::Lyric> lyric;
  RunAndWaitIfStarted(FROM_HERE, [&] {
    if (song_id == current_song_id_ && state_ == kLoaded)
      lyric = current_lyric_;
  });
  return lyric;
}

void LyricManager::SetLyricOffset(long song_id, int32_t change) {
  PostToSelf(FROM_HERE, baseutils::NewFunctionTask(
                            [=] { DoSetLyricOffset(song_id, change); }));
}

void LyricManager::SaveChangedLyric(long song_id) {
  PostToSelf(FROM_HERE,
             baseutils::NewFunctionTask([=] { DoSaveChangedLyric(song_id); }));
}

std::wstring LyricManager::MakeLyricFilePath(const LyricSearchItem& item) {
  return MakeLyricFilePath(lyric_folder_(), item);
}

// static
std::wstring LyricManager::MakeLyricFilePath(const std::wstring& folder,
                                             const LyricSearchItem& item) {
  // The id goes last, after a dash, where GetLyricIdFromFileName finds it: A-B-77.trc gives back
  // 77. |folder| must end in a slash.
  return folder + SafeFileNamePart(item.artist) + L"-" +
         SafeFileNamePart(item.title) + L"-" + std::to_wstring(item.id) +
         (item.trc ? L".trc" : L".lrc");
}

// static
int32_t LyricManager::GetLyricIdFromFileName(const std::wstring& path) {
  // Only the file name counts: a folder such as "/home/a-1b/" is no id.
  const size_t slash = path.rfind(L'/');
  const size_t name = slash == std::wstring::npos ? 0 : slash + 1;
  // The last dash counts, because artist and title may hold dashes themselves.
  const size_t dash = path.rfind(L'-');
  const size_t dot = path.rfind(L'.');
  if (dash == std::wstring::npos || dash < name || dot == std::wstring::npos ||
      dot < dash)
    return 0;
  int64 id = 0;
  base::StringToInt64Range16(path.begin() + dash + 1, path.begin() + dot, &id);
  return static_cast<int32_t>(id);
}

void LyricManager::AddObserver(LyricEventObserver* observer) {
  observers_->AddObserver(observer);
}

void LyricManager::RemoveObserver(LyricEventObserver* observer) {
  observers_->RemoveObserver(observer);
}

// Called with the link's lock held, so it only posts; HandleSearched does the work on the
// manager's thread.
void LyricManager::OnLyricSearched(
    std::shared_ptr<LyricSearchResponse> response) {
  PostToSelf(FROM_HERE, baseutils::NewFunctionTask(
                            [this, response] { HandleSearched(response); }));
}

void LyricManager::OnLyricDownloaded(
    std::shared_ptr<LyricDownloadResponse> response) {
  PostToSelf(FROM_HERE, baseutils::NewFunctionTask(
                            [this, response] { HandleDownloaded(response); }));
}

void LyricManager::WaitForIdle() {
  // An empty task gets its turn only after those posted before it; requests still out on the
  // network are not waited for.
  RunAndWait(FROM_HERE, [] {});
}

void LyricManager::DoLoadLyric(long song_id) {
  if (song_id == -1)
    return;
  state_ = kIdle;
  // The empty path stands for the file the song already names.
  if (LoadLyricFromFile(song_id, false, std::wstring()))
    return;
  // Copied after that attempt, which may have cleared LyricFile.
  SongItem song;
  if (!songs_->GetSongItemCopy(song_id, &song))
    return;
  // A song already current that names no file was searched before.
  if (song_id != current_song_id_ || !song.LyricFile.empty()) {
    current_song_id_ = song_id;
    DoSearchLyric(song_id, song.Title, song.Singer,
                  song.EndTime - song.StartTime, false);
  }
}

bool LyricManager::LoadLyricFromFile(long song_id,
                                     bool manual,
                                     const std::wstring& path) {
  SongItem song;
  if (!songs_->GetSongItemCopy(song_id, &song))
    return false;
  std::wstring stored = song.LyricFile;
  // Files of the lyric folder without an id are left from an older naming
  // and go; a file the listener picked elsewhere is the listener's.
  if (!stored.empty() && GetLyricIdFromFileName(stored) == 0 &&
      IsInside(stored, lyric_folder_())) {
    // File and entry go together, so the song does not go on naming a deleted file; |stored| is
    // emptied too, so only an explicit |path| can still be loaded below.
    DeleteFileSilent(stored);
    SetLyricFile(song_id, std::wstring());
    stored.clear();
  }
  const std::wstring file = path.empty() ? stored : path;
  if (file.empty())
    return false;
  if (!FileExists(file)) {
    SetLyricFile(song_id, std::wstring());
    return false;
  }
  current_song_id_ = song_id;
  current_lyric_ = parser_->Parse(file);
  // A lyric with headers but no timed line counts as nothing loaded.
  if (current_lyric_ && !current_lyric_->lines.empty()) {
    SetLyricFile(song_id, file);
    // The offset as the file has it: DoSetLyricOffset returns to it and DoSaveChangedLyric
    // compares with it.
    loaded_offset_ = current_lyric_->offset;
    state_ = kLoaded;
    // The notice may run after another song has replaced current_lyric_; the copy keeps this lyric
    // alive for it.
    std::shared_ptr<qirvo::Lyric> lyric = current_lyric_;
    Notify(FROM_HERE, [=](LyricEventObserver* o) {
      o->OnLyricLoaded(song_id, lyric, manual);
    });
    return true;
  }
  state_ = kLoadNothing;
  SetLyricFile(song_id, std::wstring());
  Notify(FROM_HERE, [=](LyricEventObserver* o) {
    o->OnLyricLoaded(song_id, nullptr, manual);
  });
  return false;
}

void LyricManager::DoSearchLyric(long song_id,
                                 const std::wstring& title,
                                 const std::wstring& artist,
                                 int32_t duration,
                                 bool manual) {
  // A manual search leaves state_ alone while it runs, so GetLyric goes on answering with a loaded
  // lyric until the hits arrive.
  if (!manual)
    state_ = kSearching;
  Notify(FROM_HERE, [=](LyricEventObserver* o) {
    o->OnLyricSearchBegin(song_id, manual);
  });
  SongItem song;
  // The result is not checked: for an unknown song the ids keep SongItem's defaults, and title and
  // artist still come from the caller.
  songs_->GetSongItemCopy(song_id, &song);
  auto request = std::make_shared<LyricSearchRequest>();
  request->tag = song_id;
  request->title = title;
  request->artist = artist;
  request->trc = true;
  request->duration = duration;
  request->song_id = song.MusicId;
  request->singer_id = static_cast<uint32_t>(song.SingerId);
  auto response = std::make_shared<LyricSearchResponse>();
  // The response object is made before sending, so |manual| travels in it to HandleSearched.
  response->manual = manual;
  NetworkClient::GetInstance()->CommunicateHttpServer(request, response,
                                                      search_callback_);
}

void LyricManager::HandleSearched(
    std::shared_ptr<LyricSearchResponse> response) {
  const long song_id = response->tag;
  const bool manual = response->manual;
  const std::vector<LyricSearchItem> hits = response->items;
  state_ = hits.empty() ? kSearchNothing : kSearchFound;
  Notify(FROM_HERE, [=](LyricEventObserver* o) {
    o->OnLyricSearchEnd(song_id, hits, manual);
  });
  if (!hits.empty() && !manual)
    DownloadBestItem(hits, song_id);
}

void LyricManager::DownloadBestItem(const std::vector<LyricSearchItem>& hits,
                                    long song_id) {
  // |hits| must not be empty, which HandleSearched checks. The first TRC hit wins, otherwise the
  // first of all: for LRC, TRC, TRC it is the second.
  const LyricSearchItem* best = &hits.front();
  for (const LyricSearchItem& hit : hits) {
    if (hit.trc) {
      best = &hit;
      break;
    }
  }
  DownloadLyricItem(song_id, *best, false);
}

void LyricManager::DownloadLyricItem(long song_id,
                                     const LyricSearchItem& item,
                                     bool manual) {
  auto request = std::make_shared<LyricDownloadRequest>();
  request->tag = song_id;
  request->item = item;
  auto response = std::make_shared<LyricDownloadResponse>();
  response->manual = manual;
  // SaveLyricFile builds the file name from this copy.
  response->item = item;
  state_ = kDownloading;
  Notify(FROM_HERE, [=](LyricEventObserver* o) {
    o->OnLyricDownloadBegin(song_id, manual);
  });
  NetworkClient::GetInstance()->CommunicateHttpServer(request, response,
                                                      download_callback_);
}

void LyricManager::HandleDownloaded(
    std::shared_ptr<LyricDownloadResponse> response) {
  const long song_id = response->tag;
  const bool manual = response->manual;
  // Stands as the outcome unless SaveLyricFile returns a path.
  state_ = kLyricDownloadFailed;
  const std::wstring path = SaveLyricFile(*response);
  if (!path.empty())
    state_ = kDownloaded;
  Notify(FROM_HERE, [=](LyricEventObserver* o) {
    o->OnLyricDownloadEnd(song_id, path, manual);
  });
  // If another song became current meanwhile, the file is only saved; SaveLyricFile has entered it
  // in its own song for the next load.
  if (!path.empty() && song_id == current_song_id_)
    LoadLyricFromFile(current_song_id_, manual, path);
}

std::wstring LyricManager::SaveLyricFile(
    const LyricDownloadResponse& response) {
  std::string body = response.Text();
  body = body.substr(0, body.find('\0'));
  if (body.empty())
    return std::wstring();
  const std::wstring folder = lyric_folder_();
  CreateDirectoryRecursive(folder);
  const std::wstring path = MakeLyricFilePath(folder, response.item);
  // A write cut short (a full disk) keeps the lyric already there whole and
  // leaves no half file for the next load to read.
  if (!ReplaceFileContents(path, qirvo::EncodeUtf16Le(Utf8ToWide(body))))
    return std::wstring();
  // Set only after the write succeeded, so a failed one leaves the song's old entry.
  SetLyricFile(response.tag, path);
  return path;
}

void LyricManager::DoSetLyricOffset(long song_id, int32_t change) {
  if (song_id != current_song_id_ || state_ != kLoaded || !current_lyric_)
    return;
  // |change| adds to the current offset and 0 restores the file's: from -500, two steps of 500
  // give 500, and 0 gives -500 again.
  if (change == 0) {
    current_lyric_->offset = loaded_offset_;
  } else {
    current_lyric_->offset =
        qirvo::SaturatedAdd(current_lyric_->offset.load(), change);
  }
  // Taken now, so the observers get this step's value even if another step follows before they are
  // told.
  const int32_t offset = current_lyric_->offset;
  Notify(FROM_HERE,
         [=](LyricEventObserver* o) { o->OnOffsetChanged(song_id, offset); });
}

void LyricManager::DoSaveChangedLyric(long song_id) {
  if (song_id != current_song_id_ || !current_lyric_ ||
      current_lyric_->offset == loaded_offset_) {
    return;
  }
  // The path comes from the song's entry, where LoadLyricFromFile put the loaded file.
  SongItem song;
  if (!songs_->GetSongItemCopy(song_id, &song) || song.LyricFile.empty())
    return;
  qirvo::WriteLyricText(qirvo::EnsureLyric(current_lyric_), song.LyricFile);
}

void LyricManager::SetLyricFile(long song_id, const std::wstring& path) {
  songs_->UpdateSongItemStringValue(song_id, kSongFieldLyricFile, path);
}

void LyricManager::Notify(const tracked_objects::Location& from_here,
                          std::function<void(LyricEventObserver*)> notify) {
  // Weak, because a posted notice can outlive the manager; then the list is gone and nobody is
  // told.
  std::weak_ptr<Observers> weak = observers_;
  auto run = [weak, notify] {
    // Holding the list for the whole walk keeps it alive even if the manager goes away meanwhile.
    std::shared_ptr<Observers> observers = weak.lock();
    if (!observers)
      return;
    Observers::Iterator it(*observers);
    while (LyricEventObserver* observer = it.GetNext())
      notify(observer);
  };
  // On the main loop the observers hear before Notify returns; from another thread they hear
  // later, when the posted task runs.
  if (baseutils::IsOnMainLoop()) {
    run();
    return;
  }
  baseutils::PostToMainLoop(from_here, baseutils::NewFunctionTask(run));
}
