// Chooses the next and previous song of the play manager's queue in the
// current play order mode. Holds the queue weakly: the play manager keeps
// it alive. Used on the play manager's thread only.

#ifndef CORE_PLAYCONTROL_PLAY_ORDER_H_
#define CORE_PLAYCONTROL_PLAY_ORDER_H_

#include <memory>

#include "core/playcontrol/play_queue.h"

enum PlayOrderMode {
  kPlayOrderListLoop = 0,
  kPlayOrderRepeatOne = 1,
  kPlayOrderRandom = 2,
};

class PlayOrder {
 public:
  PlayOrder();
  PlayOrder(const PlayOrder&) = delete;
  PlayOrder& operator=(const PlayOrder&) = delete;

  void SetPlayQueue(std::weak_ptr<PlayQueue> queue);
  // Only the mode changes; the queue keeps its current song.
  void SetMode(PlayOrderMode mode);
  PlayOrderMode mode() const { return mode_; }
  // List loop, repeat one, random, list loop again. Returns the new mode.
  PlayOrderMode SwitchToNextMode();

  // The song after the current one, made current in the queue. |override|
  // -1 uses the stored mode, a mode value replaces it for this call. -1
  // without touching the queue when it is empty or missing.
  long GetNext(int override_mode);
  // The song before the current one; repeat one steps back like list loop.
  long GetPrev();

 private:
  long SequentialStep(PlayQueue* queue);

  PlayOrderMode mode_ = kPlayOrderListLoop;
  std::weak_ptr<PlayQueue> queue_;
};

#endif  // CORE_PLAYCONTROL_PLAY_ORDER_H_
