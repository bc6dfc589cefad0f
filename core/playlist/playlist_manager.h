// The owner of every playlist: loads them from the database at start, keeps
// them in memory, writes each change back and reports it through the
// observer wrapper (delivered on the main loop).
//
// Threads: the state lives on "PlaylistManagerThread". Commands post
// themselves there and return; getters and AddPlaylist post their body and
// wait for it, so they must not be called on that thread. Posted commands
// run in the order they were posted.
//
//   PlaylistManager* lists = PlaylistManager::GetInstance();
//   lists->LoadPlaylists();
//   long id = lists->AddPlaylist(L"Evening");
//   lists->AddSong(id, song_ids, SongSource());

#ifndef CORE_PLAYLIST_PLAYLIST_MANAGER_H_
#define CORE_PLAYLIST_PLAYLIST_MANAGER_H_

#include <stdint.h>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "base/synchronization/lock.h"
#include "common/singleton_adapter.h"
#include "common/thread_in_self.h"
#include "core/playlist/dao_playlist_item.h"
#include "core/playlist/net_playlist_protocol.h"
#include "core/playlist/playlist.h"
#include "core/playlist/playlist_item.h"
#include "core/playlist/playlist_observer_wrapper.h"
#include "core/playlist/user_login.h"
#include "core/user/user_observers.h"

class DAOOnlineFavItem;
class DAOPlaylist;
class DatabaseManager;
class NetPlaylist;
class IdGenerater;
class NetPlaylistEventHandler;
class NetPlaylistImpl;
class SongItemCenter;
class SongUrlCenter;

class PlaylistManager : public SingletonAdapter<PlaylistManager>,
                        public baseutils::ThreadInSelf,
                        public LoginEventObserver {
 public:
  // The built-in lists' fixed ids.
  enum {
    kPlayingListId = 0,
    kLocalMusicListId = 1,
    kDownloadsListId = 2,
    kFavouritesListId = 3,
  };

  // The program's manager uses the program's database, song center and
  // song URL center. Must be made on the main loop (it registers with the
  // song center). Without |urls| songs from the service are not checked
  // for a playable URL.
  PlaylistManager(DatabaseManager* database,
                  SongItemCenter* songs,
                  SongUrlCenter* urls = nullptr);
  ~PlaylistManager() override;

  std::shared_ptr<PlaylistObserverWrapper> GetObserverWrapper() {
    return wrapper_;
  }
  // Replaces the playlist-service client (tests); set before the first
  // change of the favourites or the login.
  void SetNetPlaylist(NetPlaylist* net) { net_ = net; }
  // The program's client: for settings of its own.
  NetPlaylistImpl* net_playlist_impl() { return net_impl_.get(); }

  void LoadPlaylists();
  void LoadPlaylistItems();

  PlaylistPtr GetPlaylist(long list_id);
  // The list as the manager's thread last left it, from any thread without
  // waiting for that thread (busy storing an import, it keeps a caller
  // waiting for a long while): a list whose making is still queued there is
  // not found yet. For the lists the program keeps from its start.
  PlaylistPtr PeekPlaylist(long list_id);
  PlaylistPtr GetPlaylistByNetlistId(long song_list_id);
  PlaylistPtr GetPlaylistByListName(const std::wstring& name);
  // A copy of the lists in manager order, from any thread.
  std::shared_ptr<Iterator<Playlist>> GetPlaylistIterator();

  long AddPlaylist(const std::wstring& name);
  void DeletePlaylist(long list_id);
  void ReplacePlaylistName(long list_id, const std::wstring& name);
  // Files become songs through the song center; |check_track_files| is
  // passed on to it.
  void AddSong(long list_id,
               const std::vector<std::wstring>& paths,
               bool check_track_files);
  void AddSong(long list_id,
               const std::vector<long>& song_ids,
               const SongSource& source);
  bool IsExistsSong(long list_id, long song_id);
  void DeleteSong(long list_id,
                  const std::vector<long>& song_ids,
                  bool delete_files);
  void ClearPlaylist(long list_id);
  void UpdateSortId(long list_id, long song_id, int sort_id);
  // Many at once, in one task of the manager's thread: a view renumbering
  // its rows after an insert near the top changes every row below.
  void UpdateSortIds(long list_id, const std::vector<PlaylistSlot>& slots);

  // The account side. Posted to the manager's thread.
  // Whatever the code, |login| becomes the current login; a login with a
  // user id fetches its collected lists and favourites.
  void OnLoginResult(UserLogin login, int code, std::wstring message);
  void OnLogout(int32_t user_id) override;
  // LoginEventObserver: the user manager's login, as the service sees it.
  void OnLoginResult(std::shared_ptr<UserSession> session,
                     int32_t code,
                     const std::wstring& text) override;
  // Resynchronises the favourites (list 3, whatever |list_id| says).
  void SyncPlaylist(long list_id);
  void CollectPlaylist(long msg_id);
  // The list stays until the service confirms.
  void DeleteCollectedPlaylist(long list_id);
  // The service's results, each for the login it was asked for.
  void OnGetCollectedPlaylist(UserSessionDef def,
                              std::vector<CollectedPlaylistDetailPtr> details,
                              bool full);
  void OnPlaylistCancelCollected(UserSessionDef def, std::vector<long> msg_ids);
  void OnFavouriteSongListLoaded(UserSessionDef def,
                                 std::vector<long> song_ids);
  void OnFavouriteSongListSync(UserSessionDef def, std::vector<long> song_ids);
  void OnFavouriteSongListAdded(UserSessionDef def,
                                std::vector<long> music_ids);
  void OnFavouriteSongListDeleted(UserSessionDef def,
                                  std::vector<long> music_ids);

  // Runs every task posted so far; for tests and tools.
  void WaitForIdle();
  // Runs |work| on the manager's thread after what was posted so far; for
  // tests that keep the thread busy as a long task of its own would.
  void PostForTesting(std::function<void()> work);

  // On the manager's thread only.
  PlaylistPtr FindPlaylist(long list_id);
  PlaylistPtr InnerGetPlaylistByNetlistId(long song_list_id);
  std::vector<PlaylistPtr> GetPlaylistsByType(PlaylistType type);
  long CreatePlaylist(const std::wstring& name,
                      PlaylistType type,
                      long song_list_id);
  void InnerDeletePlaylist(long list_id);
  void DeleteSongsFromList(long list_id,
                           const std::vector<long>& song_ids,
                           bool delete_files,
                           bool report_sync_end);
  void AddSongsToList(long list_id,
                      const std::vector<long>& song_ids,
                      const SongSource& source);

 private:
  friend struct DefaultSingletonTraits<PlaylistManager>;

  PlaylistManager();

  void InnerAddSong(long list_id,
                    std::vector<long> song_ids,
                    SongSource source);
  void AddLocalFiles(long list_id,
                     std::vector<std::wstring> paths,
                     bool check_track_files);
  void AddFavouriteSongs(const std::vector<long>& song_ids,
                         const SongSource& source);
  void DeleteFavouriteSongs(const std::vector<long>& song_ids);
  // Splits by the songs' online ids: unknown songs are dropped.
  void SplitByOnlineId(const std::vector<long>& song_ids,
                       std::vector<long>* local_ids,
                       std::vector<long>* music_ids);
  void InnerClearPlaylist(long list_id);
  // A list's new sort ids in as few statements as they allow (never the
  // favourites, whose rows lie in two tables).
  void WriteSortIds(const PlaylistPtr& playlist,
                    const std::vector<PlaylistSlot>& slots);
  void OnPlaylistItemRemoved(bool delete_files, const PlaylistItemPtr& item);
  // The items' rows, read on the database thread (waits for them).
  DAOPlaylistItem::RecordPieces ReadItemRows();
  // Appends |rows| to their lists and reports them in one notification.
  void ApplyItemRows(DAOPlaylistItem::RecordPieces rows);
  void OnPlaylistRowLoaded(const PlaylistPtr& playlist,
                           std::vector<long>* loaded_ids);
  void AppendPlaylist(const PlaylistPtr& playlist);
  bool IsLoggedIn() const { return login_.user_id != 0; }

  // The account side, on the manager's thread.
  bool IsCurrentSession(const UserSessionDef& def) const;
  void SetCurrentSession(const UserLogin& login);
  // Drops what came from the service: collected lists and the favourites
  // with an online id (their rows stay for the next login).
  void ClearNetPlaylists();
  // Favourites with an online id of list 3, in list order.
  std::vector<PlaylistItemPtr> OnlineFavouriteItems(const PlaylistPtr& list);
  // Merges stored or shown rows |rows| with the service's list |song_ids|:
  // rows the service no longer lists lose their rows (|removed|), new ids
  // get new items (|added|); |merged| orders all by add time.
  void MergeFavouriteSongs(const std::vector<PlaylistItemPtr>& rows,
                           const std::vector<long>& song_ids,
                           std::map<int64_t, PlaylistItemPtr>* merged,
                           std::vector<long>* removed,
                           std::vector<PlaylistItemPtr>* added);
  PlaylistItemPtr MakeServiceItem(long list_id, long song_id, long source);

  DatabaseManager* database_;
  SongItemCenter* songs_;
  // Taken in the constructor: the id source is made before the manager and
  // goes after it at exit, while commands still queued on its thread run.
  IdGenerater* const ids_;

  // Both written on the manager's thread under |lists_lock_|, which other
  // threads take only to copy the vector or to look a list up.
  base::Lock lists_lock_;
  std::vector<PlaylistPtr> playlists_;
  std::map<long, int> list_index_;

  std::shared_ptr<DAOPlaylist> dao_playlist_;
  std::shared_ptr<DAOPlaylistItem> dao_item_;
  std::shared_ptr<DAOOnlineFavItem> dao_fav_item_;
  std::shared_ptr<PlaylistObserverWrapper> wrapper_;

  // The current login: the anonymous one (user 0) until a login replaces
  // it. Its user id names the favourites rows that are written.
  UserLogin login_;
  int collected_counter_ = 10000;

  std::unique_ptr<NetPlaylistEventHandler> net_handler_;
  std::unique_ptr<NetPlaylistImpl> net_impl_;
  // |net_impl_| unless a test put its own in place.
  NetPlaylist* net_ = nullptr;
};

#endif  // CORE_PLAYLIST_PLAYLIST_MANAGER_H_
