// A list play queue over song ids, the form the playing list takes towards
// the play manager: wraps at both ends, and draws random songs from a
// shuffle bag so every song plays once before any repeats, counting the
// songs the listener picked as played. The list may be
// changed from any thread while the play manager walks it.

#ifndef CORE_PLAYCONTROL_SONG_LIST_QUEUE_H_
#define CORE_PLAYCONTROL_SONG_LIST_QUEUE_H_

#include <set>
#include <vector>

#include "base/synchronization/lock.h"
#include "core/playcontrol/play_queue.h"

class SongListQueue : public PlayQueue {
 public:
  explicit SongListQueue(long list_id);
  ~SongListQueue() override;

  // Replaces the list; the shuffle bag starts over.
  void SetSongs(const std::vector<long>& song_ids);
  std::vector<long> GetSongs();

  long GetQueueId() override;
  // A song made current counts as played in the shuffle's round, however
  // it was chosen.
  void SetCurrent(long song_id) override;
  bool IsEmpty() override;
  long First() override;
  // After the last comes the first; an id not in the list gives the first.
  long Next(long song_id) override;
  // Before the first comes the last; an id not in the list gives the first.
  long Prev(long song_id) override;
  long Last() override;
  long Random() override;

 private:
  const long list_id_;
  base::Lock lock_;
  std::vector<long> songs_;  // Guarded by |lock_|.
  // The songs played in the shuffle's current round.
  std::set<long> played_;  // Guarded by |lock_|.
  long last_drawn_ = -1;   // Guarded by |lock_|.
};

#endif  // CORE_PLAYCONTROL_SONG_LIST_QUEUE_H_
