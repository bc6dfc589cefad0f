// Sources of new ids. Song and playlist ids come from two counters that the
// models raise to every id they load, so a new id is always above every
// stored one; the counters are not persisted.

#ifndef COMMON_ID_GENERATER_H_
#define COMMON_ID_GENERATER_H_

#include <stdint.h>

#include "base/basictypes.h"
#include "base/synchronization/lock.h"
#include "common/singleton_adapter.h"

class IdGenerater : public SingletonAdapter<IdGenerater> {
 public:
  // One above the last id handed out or loaded; the first is 1.
  int NewSongId();
  // Raises the counter to |id| when it is lower.
  void UpdateSongId(int id);
  int NewPlaylistId();
  void UpdatePlaylistId(int id);

 protected:
  ~IdGenerater() override;

 private:
  friend struct DefaultSingletonTraits<IdGenerater>;

  IdGenerater();

  // Each counter has its own lock: song and playlist ids never wait on
  // each other, and the two locks are never held together.
  base::Lock song_id_lock_;
  int song_id_;
  base::Lock playlist_id_lock_;
  int playlist_id_;

  DISALLOW_COPY_AND_ASSIGN(IdGenerater);
};

// The current time in microseconds, or one above the last id when the clock
// has not moved past it: strictly increasing for the whole process, also
// when the clock stands still or goes back, and from any thread.
int64_t GenerateTimeId();

#endif  // COMMON_ID_GENERATER_H_
