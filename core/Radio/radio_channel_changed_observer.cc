/*
 * Delivers each list change to an observer on the main loop. A caller already there gets a direct
 * call that ends before Notify returns; from elsewhere a task is posted and Notify returns without
 * waiting for it.
 */
#include "core/Radio/radio_channel_changed_observer.h"

#include "base/tracked.h"
#include "common/thread_in_self.h"

void RadioChannelChangedObserver::NotifyRadioChannelLoaded(
    const std::vector<long>& channel_ids,
    RadioChannelType type) {
  // The direct call does not queue, so it can overtake notifications another thread has posted
  // that have not run yet.
  if (baseutils::IsOnMainLoop()) {
    OnRadioChannelLoaded(channel_ids, type);
    return;
  }
  // The ids are copied into the task, as the caller's vector may be gone when it runs. The
  // observer is held by plain pointer and must outlive the task.
  baseutils::PostToMainLoop(
      FROM_HERE, baseutils::NewFunctionTask([this, channel_ids, type] {
        OnRadioChannelLoaded(channel_ids, type);
      }));
}

void RadioChannelChangedObserver::NotifyRadioChannelAdded(
    long channel_id,
    RadioChannelType type) {
  if (baseutils::IsOnMainLoop()) {
    OnRadioChannelAdded(channel_id, type);
    return;
  }
  baseutils::PostToMainLoop(
      FROM_HERE, baseutils::NewFunctionTask([this, channel_id, type] {
        OnRadioChannelAdded(channel_id, type);
      }));
}

void RadioChannelChangedObserver::NotifyRadioChannelDeleted(
    long channel_id,
    RadioChannelType type) {
  if (baseutils::IsOnMainLoop()) {
    OnRadioChannelDeleted(channel_id, type);
    return;
  }
  // As with the other posted calls, the observer has to exist until this task has run.
  baseutils::PostToMainLoop(
      FROM_HERE, baseutils::NewFunctionTask([this, channel_id, type] {
        OnRadioChannelDeleted(channel_id, type);
      }));
}

void RadioChannelChangedObserver::NotifyRadioChannelClean(
    RadioChannelType type) {
  if (baseutils::IsOnMainLoop()) {
    OnRadioChannelClean(type);
    return;
  }
  baseutils::PostToMainLoop(FROM_HERE, baseutils::NewFunctionTask([this, type] {
                              OnRadioChannelClean(type);
                            }));
}
