#include "core/playcontrol/song_list_queue.h"

#include <stdlib.h>

#include <algorithm>

SongListQueue::SongListQueue(long list_id)
    : PlayQueue(kPlayQueueList), list_id_(list_id) {}

SongListQueue::~SongListQueue() = default;

void SongListQueue::SetSongs(const std::vector<long>& song_ids) {
  base::AutoLock lock(lock_);
  songs_ = song_ids;
  shuffle_bag_.clear();
}

std::vector<long> SongListQueue::GetSongs() {
  base::AutoLock lock(lock_);
  return songs_;
}

long SongListQueue::GetQueueId() {
  return list_id_;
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
  bool refilled = false;
  if (shuffle_bag_.empty()) {
    shuffle_bag_ = songs_;
    refilled = true;
  }
  size_t index = static_cast<size_t>(rand()) % shuffle_bag_.size();
  // A new round does not open with the song that closed the last one.
  if (refilled && shuffle_bag_.size() > 1 &&
      shuffle_bag_[index] == last_drawn_) {
    index = (index + 1) % shuffle_bag_.size();
  }
  last_drawn_ = shuffle_bag_[index];
  shuffle_bag_.erase(shuffle_bag_.begin() + index);
  return last_drawn_;
}
