/*
 * Delivers playlist, song and sync events to four observer lists. Each notifier works in two
 * passes: off the main loop it posts a call to itself with the same arguments and returns, and
 * when that task runs, the method starts again and reaches its observers. The notifiers call
 * shared_from_this() first, so the object must already be owned by a shared_ptr. SyncEndGuard
 * builds on this by turning the end of a scope into a NotifySyncEnd call.
 */
#include "core/playlist/playlist_observer_wrapper.h"

#include <utility>

#include "base/tracked.h"
#include "common/thread_in_self.h"

PlaylistObserverWrapper::PlaylistObserverWrapper() = default;

PlaylistObserverWrapper::~PlaylistObserverWrapper() = default;

// True means the notifier goes on to its observers now, and |call| is dropped unrun. False means
// |call| is queued and the notifier must return at once, or the observers would run on the wrong
// thread and then a second time.
bool PlaylistObserverWrapper::OnMainLoopOrPost(std::function<void()> call) {
  if (baseutils::IsOnMainLoop())
    return true;
  baseutils::PostToMainLoop(FROM_HERE,
                            baseutils::NewFunctionTask(std::move(call)));
  return false;
}

void PlaylistObserverWrapper::NotifySongItemLoaded(long list_id,
                                                   long song_id,
                                                   OperationStep step) {
  // The lambda holds |self| rather than a bare this, so the wrapper outlives the queued task even
  // when its last outside owner lets go first.
  auto self = shared_from_this();
  if (!OnMainLoopOrPost([self, list_id, song_id, step] {
        self->NotifySongItemLoaded(list_id, song_id, step);
      }))
    return;
  FOR_EACH_OBSERVER(SongItemChangedObserver, song_item_observers_,
                    OnSongItemLoaded(list_id, song_id, step));
}

void PlaylistObserverWrapper::NotifySongItemsLoaded(
    std::vector<SongItemStep> steps) {
  if (steps.empty())
    return;
  auto self = shared_from_this();
  // A posted list is moved into the task, not copied.
  auto posted = std::make_shared<std::vector<SongItemStep>>(std::move(steps));
  // std::function needs a copyable target, and capturing the shared_ptr keeps such a copy cheap.
  // The second pass wraps the moved steps in a new shared vector.
  if (!OnMainLoopOrPost(
          [self, posted] { self->NotifySongItemsLoaded(std::move(*posted)); }))
    return;
  // Steps are the outer loop: with two observers, both hear the first step before either hears the
  // second.
  for (const SongItemStep& s : *posted) {
    FOR_EACH_OBSERVER(SongItemChangedObserver, song_item_observers_,
                      OnSongItemLoaded(s.list_id, s.song_id, s.step));
  }
}

void PlaylistObserverWrapper::NotifySongItemAdded(long list_id,
                                                  long song_id,
                                                  OperationStep step) {
  auto self = shared_from_this();
  if (!OnMainLoopOrPost([self, list_id, song_id, step] {
        self->NotifySongItemAdded(list_id, song_id, step);
      }))
    return;
  FOR_EACH_OBSERVER(SongItemChangedObserver, song_item_observers_,
                    OnSongItemAdded(list_id, song_id, step));
}

void PlaylistObserverWrapper::NotifySongItemDeleted(long list_id,
                                                    long song_id,
                                                    OperationStep step) {
  auto self = shared_from_this();
  if (!OnMainLoopOrPost([self, list_id, song_id, step] {
        self->NotifySongItemDeleted(list_id, song_id, step);
      }))
    return;
  FOR_EACH_OBSERVER(SongItemChangedObserver, song_item_observers_,
                    OnSongItemDeleted(list_id, song_id, step));
}

// Input and output share one interface here, so registering the wrapper in its own
// song_info_observers_ would make it call itself without end.
void PlaylistObserverWrapper::OnSongItemUpdated(long song_id,
                                                SongUpdateField field) {
  auto self = shared_from_this();
  if (!OnMainLoopOrPost(
          [self, song_id, field] { self->OnSongItemUpdated(song_id, field); }))
    return;
  FOR_EACH_OBSERVER(SongInfoChangedObserver, song_info_observers_,
                    OnSongItemUpdated(song_id, field));
}

void PlaylistObserverWrapper::NotifyPlaylistLoaded(
    const std::vector<long>& list_ids) {
  auto self = shared_from_this();
  // The ids are captured by value because the caller's vector may be gone when the task runs. The
  // copy is also made on the main loop, where it goes unused.
  if (!OnMainLoopOrPost(
          [self, list_ids] { self->NotifyPlaylistLoaded(list_ids); }))
    return;
  FOR_EACH_OBSERVER(PlaylistChangedObserver, playlist_observers_,
                    OnPlaylistsLoaded(list_ids));
}

void PlaylistObserverWrapper::NotifyPlaylistAdded(long list_id) {
  auto self = shared_from_this();
  if (!OnMainLoopOrPost(
          [self, list_id] { self->NotifyPlaylistAdded(list_id); }))
    return;
  FOR_EACH_OBSERVER(PlaylistChangedObserver, playlist_observers_,
                    OnPlaylistAdded(list_id));
}

void PlaylistObserverWrapper::NotifyPlaylistDeleted(PlaylistPtr playlist) {
  auto self = shared_from_this();
  if (!OnMainLoopOrPost(
          [self, playlist] { self->NotifyPlaylistDeleted(playlist); }))
    return;
  FOR_EACH_OBSERVER(PlaylistChangedObserver, playlist_observers_,
                    OnPlaylistDeleted(playlist));
}

void PlaylistObserverWrapper::NotifyPlaylistUpdated(long list_id) {
  auto self = shared_from_this();
  if (!OnMainLoopOrPost(
          [self, list_id] { self->NotifyPlaylistUpdated(list_id); }))
    return;
  FOR_EACH_OBSERVER(PlaylistChangedObserver, playlist_observers_,
                    OnPlaylistUpdated(list_id));
}

void PlaylistObserverWrapper::NotifySyncBegin(uint32_t user_id, long list_id) {
  auto self = shared_from_this();
  if (!OnMainLoopOrPost([self, user_id, list_id] {
        self->NotifySyncBegin(user_id, list_id);
      }))
    return;
  FOR_EACH_OBSERVER(PlaylistSyncObserver, sync_observers_,
                    OnSyncBegin(user_id, list_id));
}

void PlaylistObserverWrapper::NotifySyncEnd(
    uint32_t user_id,
    long list_id,
    bool success,
    const std::vector<long>& removed_song_ids,
    const std::vector<long>& added_song_ids) {
  auto self = shared_from_this();
  if (!OnMainLoopOrPost(
          [self, user_id, list_id, success, removed_song_ids, added_song_ids] {
            self->NotifySyncEnd(user_id, list_id, success, removed_song_ids,
                                added_song_ids);
          }))
    return;
  FOR_EACH_OBSERVER(
      PlaylistSyncObserver, sync_observers_,
      OnSyncEnd(user_id, list_id, success, removed_song_ids, added_song_ids));
}

// Both vectors are kept as pointers and read only in the destructor, so ids added after
// construction are still reported. They must outlive the guard, so declare them before it. Either
// may be null, which reports an empty list.
SyncEndGuard::SyncEndGuard(std::shared_ptr<PlaylistObserverWrapper> wrapper,
                           uint32_t user_id,
                           long list_id,
                           const std::vector<long>* removed_song_ids,
                           const std::vector<PlaylistItemPtr>* added_items)
    : wrapper_(std::move(wrapper)),
      user_id_(user_id),
      list_id_(list_id),
      removed_song_ids_(removed_song_ids),
      added_items_(added_items) {}

// success_ starts as true, so a handler that leaves on a failure has to call set_success(false)
// first. A null wrapper makes the guard do nothing.
SyncEndGuard::~SyncEndGuard() {
  if (!wrapper_)
    return;
  std::vector<long> removed;
  if (removed_song_ids_)
    removed = *removed_song_ids_;
  std::vector<long> added;
  if (added_items_) {
    for (const PlaylistItemPtr& item : *added_items_)
      added.push_back(item->SongId);
  }
  wrapper_->NotifySyncEnd(user_id_, list_id_, success_, removed, added);
}
