// The lyric service of the player. For the song about to play it loads the
// lyric file the song record names, or searches the lyric service and
// downloads the best hit (the first word-timed one, else the first), keeps
// the parsed lyric as the current one, applies the listener's offset
// changes and writes a changed offset back. It also serves the lyric search
// dialog (manual search, download of a picked hit, load of a picked file).
//
// Threads: everything runs on "LyricManagerThread", in call order; answers
// of the web requests are posted there. GetLyricState and GetLyric wait for
// it (not to be called there). Observers hear about every step on the main
// loop; add and remove them there.
//
//   LyricManager::GetInstance()->LoadLyric(song_id);

#ifndef CORE_LYRIC_LYRIC_MANAGER_H_
#define CORE_LYRIC_LYRIC_MANAGER_H_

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
#include "core/lyric/lyric.h"
#include "core/lyric/lyric_event_observer.h"
#include "core/lyric/lyric_search_item.h"

class LyricDownloadCallback;
class LyricDownloadResponse;
class LyricSearchCallback;
class LyricSearchResponse;
class SongItemCenter;

namespace qirvo {
class LyricParser;
}

class LyricManager : public SingletonAdapter<LyricManager>,
                     public baseutils::ThreadInSelf {
 public:
  // Progress for the current song.
  enum LyricState {
    kIdle = 0,
    kSearching = 1,
    kSearchFound = 2,
    kSearchNothing = 3,
    kDownloading = 4,
    kDownloaded = 5,
    kLyricDownloadFailed = 6,
    kLoadNothing = 7,
    kLoaded = 8,
  };
  // The lyric folder, ending in a separator.
  typedef std::function<std::wstring()> FolderSource;

  // The program's manager: the program's song center and lyric folder.
  LyricManager();
  LyricManager(SongItemCenter* songs, FolderSource lyric_folder);
  ~LyricManager() override;

  void LoadLyric(long song_id);
  void SearchLyric(long song_id,
                   const std::wstring& title,
                   const std::wstring& artist,
                   int32_t duration);
  void LoadLyricItem(long song_id, const LyricSearchItem& item);
  void LoadLyricFile(long song_id, const std::wstring& path);
  LyricState GetLyricState(long song_id);
  std::shared_ptr<qirvo::Lyric> GetLyric(long song_id);
  // |change| 0 restores the file's offset.
  void SetLyricOffset(long song_id, int32_t change);
  void SaveChangedLyric(long song_id);

  // Folder + artist-title-id + ".trc" or ".lrc". A "/" in artist or title
  // (which come from the service) becomes "_": the file stays in the folder.
  std::wstring MakeLyricFilePath(const LyricSearchItem& item);
  static std::wstring MakeLyricFilePath(const std::wstring& folder,
                                        const LyricSearchItem& item);
  // The number between the last "-" and the last "." of the file name; 0
  // when there is none.
  static int32_t GetLyricIdFromFileName(const std::wstring& path);

  // On the main loop.
  void AddObserver(LyricEventObserver* observer);
  void RemoveObserver(LyricEventObserver* observer);

  // From the request callbacks, on a network worker thread.
  void OnLyricSearched(std::shared_ptr<LyricSearchResponse> response);
  void OnLyricDownloaded(std::shared_ptr<LyricDownloadResponse> response);

  // Runs everything posted so far; for tests.
  void WaitForIdle();

 private:
  friend struct DefaultSingletonTraits<LyricManager>;
  typedef ObserverList<LyricEventObserver> Observers;

  // On the lyric thread.
  void DoLoadLyric(long song_id);
  bool LoadLyricFromFile(long song_id, bool manual, const std::wstring& path);
  void DoSearchLyric(long song_id,
                     const std::wstring& title,
                     const std::wstring& artist,
                     int32_t duration,
                     bool manual);
  void DownloadBestItem(const std::vector<LyricSearchItem>& hits, long song_id);
  void DownloadLyricItem(long song_id,
                         const LyricSearchItem& item,
                         bool manual);
  void HandleSearched(std::shared_ptr<LyricSearchResponse> response);
  void HandleDownloaded(std::shared_ptr<LyricDownloadResponse> response);
  std::wstring SaveLyricFile(const LyricDownloadResponse& response);
  void DoSetLyricOffset(long song_id, int32_t change);
  void DoSaveChangedLyric(long song_id);
  void SetLyricFile(long song_id, const std::wstring& path);

  // Runs |notify| on every observer, on the main loop.
  void Notify(const tracked_objects::Location& from_here,
              std::function<void(LyricEventObserver*)> notify);

  SongItemCenter* songs_;
  FolderSource lyric_folder_;
  std::unique_ptr<qirvo::LyricParser> parser_;
  std::shared_ptr<qirvo::Lyric> current_lyric_;
  long current_song_id_ = -1;
  int32_t loaded_offset_ = 0;
  LyricState state_ = kIdle;

  // The callbacks reach the manager through this link, which the destructor
  // cuts before the manager goes.
  struct Link {
    base::Lock lock;
    LyricManager* manager = nullptr;
  };
  std::shared_ptr<Link> link_;
  std::shared_ptr<LyricSearchCallback> search_callback_;
  std::shared_ptr<LyricDownloadCallback> download_callback_;
  // Held weakly by the notification tasks. Main loop only.
  std::shared_ptr<Observers> observers_;

  DISALLOW_COPY_AND_ASSIGN(LyricManager);
};

#endif  // CORE_LYRIC_LYRIC_MANAGER_H_
