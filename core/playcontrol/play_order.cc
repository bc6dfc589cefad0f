/*
 * Turns a mode and the queue's current song into the id to play. Each pick goes back into the
 * queue through SetCurrent, so the next call starts from it and the order itself keeps only the
 * mode. The queue does the walking and the shuffling; the code here chooses which of its functions
 * to ask.
 */
#include "core/playcontrol/play_order.h"

#include <utility>

PlayOrder::PlayOrder() = default;

void PlayOrder::SetPlayQueue(std::weak_ptr<PlayQueue> queue) {
  queue_ = std::move(queue);
}

void PlayOrder::SetMode(PlayOrderMode mode) {
  mode_ = mode;
}

PlayOrderMode PlayOrder::SwitchToNextMode() {
  switch (mode_) {
    case kPlayOrderListLoop:
      mode_ = kPlayOrderRepeatOne;
      break;
    case kPlayOrderRepeatOne:
      mode_ = kPlayOrderRandom;
      break;
    case kPlayOrderRandom:
      mode_ = kPlayOrderListLoop;
      break;
  }
  return mode_;
}

long PlayOrder::SequentialStep(PlayQueue* queue) {
  const long current = queue->current_song_id();
  const long result = current == -1 ? queue->First() : queue->Next(current);
  queue->SetCurrent(result);
  return result;
}

long PlayOrder::GetNext(int override_mode) {
  std::shared_ptr<PlayQueue> queue = queue_.lock();
  if (!queue || queue->IsEmpty())
    return -1;
  // Tested before the mode, so neither the stored mode nor an override can make such a queue
  // repeat or shuffle.
  if (queue->queue_type() == kPlayQueueForwardOnly)
    return SequentialStep(queue.get());
  const int mode = override_mode != -1 ? override_mode : mode_;
  long result;
  switch (mode) {
    case kPlayOrderListLoop:
      return SequentialStep(queue.get());
    case kPlayOrderRepeatOne:
      result = queue->current_song_id();
      if (result == -1)
        result = queue->First();
      break;
    case kPlayOrderRandom:
      result = queue->Random();
      break;
    // An override outside the enum ends here with the current song unchanged.
    default:
      return -1;
  }
  queue->SetCurrent(result);
  return result;
}

long PlayOrder::GetPrev() {
  std::shared_ptr<PlayQueue> queue = queue_.lock();
  if (!queue || queue->IsEmpty())
    return -1;
  long result;
  switch (mode_) {
    case kPlayOrderListLoop:
    case kPlayOrderRepeatOne:
      result = queue->Prev(queue->current_song_id());
      // SongListQueue wraps by itself; this serves a queue whose Prev gives -1 at its start.
      if (result == -1)
        result = queue->Last();
      break;
    case kPlayOrderRandom:
      result = queue->Random();
      break;
    default:
      return -1;
  }
  queue->SetCurrent(result);
  return result;
}
