// A seek waiting for its fade-out to end. Two threads may move the graph
// for it: the fade's task once the sound is down, or a run that comes
// first. The move is made once, under a lock held across it, so that a run
// arriving while the fade's task is still moving the graph waits for the
// move: returning at once would let the graph start from the old position
// and play from there until the move landed.

#ifndef KESTREL_ENGINE_PLAYER_PENDING_SEEK_H_
#define KESTREL_ENGINE_PLAYER_PENDING_SEEK_H_

#include <stdint.h>

#include "base/synchronization/lock.h"
#include "platform/dshow/dshow.h"

class PendingSeek {
 public:
  explicit PendingSeek(int64_t position) : position_(position) {}

  // Moves |seeking| to the position unless that was done; blocks while
  // another thread is moving it. Any thread.
  void MoveOnce(IMediaSeeking* seeking);

 private:
  const int64_t position_;
  // Held across the move.
  base::Lock lock_;
  bool moved_ = false;
};

#endif  // KESTREL_ENGINE_PLAYER_PENDING_SEEK_H_
