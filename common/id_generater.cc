/*
 * Hands out ids from two lock-guarded counters and, for time ids, from one atomic value shared by
 * the whole process.
 */
#include "common/id_generater.h"

#include <atomic>

#include "base/time.h"

IdGenerater::IdGenerater() : song_id_(0), playlist_id_(0) {}

IdGenerater::~IdGenerater() {}

int IdGenerater::NewSongId() {
  base::AutoLock lock(song_id_lock_);
  return ++song_id_;
}

void IdGenerater::UpdateSongId(int id) {
  base::AutoLock lock(song_id_lock_);
  // Ids may be loaded in any order; a lower one must not pull the counter back, or used ids would
  // be handed out again.
  if (song_id_ < id)
    song_id_ = id;
}

int IdGenerater::NewPlaylistId() {
  base::AutoLock lock(playlist_id_lock_);
  return ++playlist_id_;
}

void IdGenerater::UpdatePlaylistId(int id) {
  base::AutoLock lock(playlist_id_lock_);
  if (playlist_id_ < id)
    playlist_id_ = id;
}

int64_t GenerateTimeId() {
  static std::atomic<int64_t> last_id(0);
  int64_t now = base::Time::Now().ToInternalValue();
  int64_t last = last_id.load(std::memory_order_relaxed);
  int64_t id;
  // A failed exchange loads the current value into |last|, so the id is worked out afresh from
  // what another thread stored.
  do {
    id = now > last ? now : last + 1;
  } while (!last_id.compare_exchange_weak(last, id, std::memory_order_relaxed));
  return id;
}
