// The playlist manager's single fan-out point: every report, from whatever
// thread, reaches the registered observers on the main loop, in the order
// it was made. Also relays the song center's field changes to observers
// that registered here. Lives in a shared_ptr: posted reports keep it alive.

#ifndef CORE_PLAYLIST_PLAYLIST_OBSERVER_WRAPPER_H_
#define CORE_PLAYLIST_PLAYLIST_OBSERVER_WRAPPER_H_

#include <stdint.h>

#include <functional>
#include <memory>
#include <vector>

#include "base/observer_list.h"
#include "core/playlist/playlist.h"
#include "core/playlist/playlist_observers.h"
#include "core/songcenter/song_observers.h"

class PlaylistObserverWrapper
    : public SongInfoChangedObserver,
      public std::enable_shared_from_this<PlaylistObserverWrapper> {
 public:
  PlaylistObserverWrapper();
  PlaylistObserverWrapper(const PlaylistObserverWrapper&) = delete;
  PlaylistObserverWrapper& operator=(const PlaylistObserverWrapper&) = delete;
  ~PlaylistObserverWrapper() override;

  // Registration and removal on the main loop only.
  ObserverList<SongItemChangedObserver>& song_item_observers() {
    return song_item_observers_;
  }
  ObserverList<PlaylistChangedObserver>& playlist_observers() {
    return playlist_observers_;
  }
  ObserverList<SongInfoChangedObserver>& song_info_observers() {
    return song_info_observers_;
  }
  ObserverList<PlaylistSyncObserver>& sync_observers() {
    return sync_observers_;
  }

  // One song item notification of an operation.
  struct SongItemStep {
    long list_id;
    long song_id;
    OperationStep step;
  };

  // From any thread.
  void NotifySongItemLoaded(long list_id, long song_id, OperationStep step);
  // NotifySongItemLoaded for each of |steps|, in order, with one post.
  void NotifySongItemsLoaded(std::vector<SongItemStep> steps);
  void NotifySongItemAdded(long list_id, long song_id, OperationStep step);
  void NotifySongItemDeleted(long list_id, long song_id, OperationStep step);
  void OnSongItemUpdated(long song_id, SongUpdateField field) override;
  void NotifyPlaylistLoaded(const std::vector<long>& list_ids);
  void NotifyPlaylistAdded(long list_id);
  void NotifyPlaylistDeleted(PlaylistPtr playlist);
  void NotifyPlaylistUpdated(long list_id);
  void NotifySyncBegin(uint32_t user_id, long list_id);
  void NotifySyncEnd(uint32_t user_id,
                     long list_id,
                     bool success,
                     const std::vector<long>& removed_song_ids,
                     const std::vector<long>& added_song_ids);

 private:
  // True when the caller is on the main loop; otherwise posts |call| (which
  // holds copies of the arguments and the wrapper) there.
  bool OnMainLoopOrPost(std::function<void()> call);

  ObserverList<SongItemChangedObserver> song_item_observers_;
  ObserverList<PlaylistChangedObserver> playlist_observers_;
  ObserverList<SongInfoChangedObserver> song_info_observers_;
  ObserverList<PlaylistSyncObserver> sync_observers_;
};

// Fires NotifySyncEnd once when it goes out of scope, whichever way a
// synchronisation handler leaves.
class SyncEndGuard {
 public:
  SyncEndGuard(std::shared_ptr<PlaylistObserverWrapper> wrapper,
               uint32_t user_id,
               long list_id,
               const std::vector<long>* removed_song_ids,
               const std::vector<PlaylistItemPtr>* added_items);
  SyncEndGuard(const SyncEndGuard&) = delete;
  SyncEndGuard& operator=(const SyncEndGuard&) = delete;
  ~SyncEndGuard();

  void set_success(bool success) { success_ = success; }

 private:
  std::shared_ptr<PlaylistObserverWrapper> wrapper_;
  uint32_t user_id_;
  long list_id_;
  bool success_ = true;
  const std::vector<long>* removed_song_ids_;
  const std::vector<PlaylistItemPtr>* added_items_;
};

#endif  // CORE_PLAYLIST_PLAYLIST_OBSERVER_WRAPPER_H_
