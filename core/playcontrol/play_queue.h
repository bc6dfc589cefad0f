// The source of songs the play manager plays from: the playing list the
// listener sees, or a channel whose server hands out one song after another.
// The play manager asks it for song ids only; -1 stands for no song. Called
// on the play manager's thread only (a channel may block it while it asks
// its server).

#ifndef CORE_PLAYCONTROL_PLAY_QUEUE_H_
#define CORE_PLAYCONTROL_PLAY_QUEUE_H_

#include <stdint.h>

enum PlayQueueType {
  // Walked in the play order's mode.
  kPlayQueueList = 0,
  // Always moves forward in its own order, whatever the mode.
  kPlayQueueForwardOnly = 1,
};

class PlayQueue {
 public:
  explicit PlayQueue(int32_t queue_type) : queue_type_(queue_type) {}
  virtual ~PlayQueue() = default;
  PlayQueue(const PlayQueue&) = delete;
  PlayQueue& operator=(const PlayQueue&) = delete;

  // Two queues with the same id count as the same queue.
  virtual long GetQueueId() = 0;
  // Called with every id the play manager decides to play, also -1.
  virtual void SetCurrent(long song_id) { current_song_id_ = song_id; }
  virtual bool IsEmpty() { return true; }
  virtual long First() = 0;
  virtual long Next(long song_id) = 0;
  virtual long Prev(long song_id) = 0;
  virtual long Last() = 0;
  // The id to play when the listener picks |song_id| in this queue.
  virtual long Select(long song_id) { return song_id; }
  virtual long Random() = 0;

  long current_song_id() const { return current_song_id_; }
  int32_t queue_type() const { return queue_type_; }

 private:
  long current_song_id_ = -1;
  const int32_t queue_type_;
};

#endif  // CORE_PLAYCONTROL_PLAY_QUEUE_H_
