#include "core/playcontrol/song_list_queue.h"

#include <stdlib.h>

#include <algorithm>
#include <set>

SongListQueue::SongListQueue(long list_id)
    : PlayQueue(kPlayQueueList), list_id_(list_id) {}

SongListQueue::~SongListQueue() = default;

void SongListQueue::SetSongs(const std::vector<long>& song_ids) {
  base::AutoLock lock(lock_);
  songs_ = song_ids;
  played_.clear();
}

std::vector<long> SongListQueue::GetSongs() {
  base::AutoLock lock(lock_);
  return songs_;
}

long SongListQueue::GetQueueId() {
  return list_id_;
}

void SongListQueue::SetCurrent(long song_id) {
  PlayQueue::SetCurrent(song_id);
  if (song_id == -1)
    return;
  base::AutoLock lock(lock_);
  // A song chosen outside the shuffle (the listener's pick) counts as
  // played in the round; once every song played, it opens the next one.
  if (played_.count(song_id))
    return;
  if (played_.size() >= std::set<long>(songs_.begin(), songs_.end()).size())
    played_.clear();
  played_.insert(song_id);
  last_drawn_ = song_id;
}

bool SongListQueue::IsEmpty() {
  base::AutoLock lock(lock_);
  return songs_.empty();
}

long SongListQueue::First() {
  base::AutoLock lock(lock_);
  return songs_.empty() ? -1 : songs_.front();
}

long SongListQueue::Last() {
  base::AutoLock lock(lock_);
  return songs_.empty() ? -1 : songs_.back();
}

long SongListQueue::Next(long song_id) {
  base::AutoLock lock(lock_);
  if (songs_.empty())
    return -1;
  auto it = std::find(songs_.begin(), songs_.end(), song_id);
  if (it == songs_.end() || ++it == songs_.end())
    return songs_.front();
  return *it;
}

long SongListQueue::Prev(long song_id) {
  base::AutoLock lock(lock_);
  if (songs_.empty())
    return -1;
  auto it = std::find(songs_.begin(), songs_.end(), song_id);
  if (it == songs_.end())
    return songs_.front();
  if (it == songs_.begin())
    return songs_.back();
  return *--it;
}

long SongListQueue::Random() {
  base::AutoLock lock(lock_);
  if (songs_.empty())
    return -1;
  // The shuffle bag: the songs not played in this round.
  std::vector<long> bag;
  for (long id : songs_) {
    if (!played_.count(id) &&
        std::find(bag.begin(), bag.end(), id) == bag.end())
      bag.push_back(id);
  }
  if (bag.empty()) {
    played_.clear();
    for (long id : songs_) {
      // A new round does not open with the song that closed the last one.
      if ((id != last_drawn_ || songs_.size() == 1) &&
          std::find(bag.begin(), bag.end(), id) == bag.end()) {
        bag.push_back(id);
      }
    }
    if (bag.empty())
      bag.push_back(last_drawn_);
  }
  last_drawn_ = bag[static_cast<size_t>(rand()) % bag.size()];
  played_.insert(last_drawn_);
  return last_drawn_;
}
