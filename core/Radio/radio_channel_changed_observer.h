// What the radio manager tells the windows about its two lists. The Notify
// members call the operation at once on the main loop and post it there
// from any other thread, so observers always run on the main loop.

#ifndef CORE_RADIO_RADIO_CHANNEL_CHANGED_OBSERVER_H_
#define CORE_RADIO_RADIO_CHANNEL_CHANGED_OBSERVER_H_

#include <vector>

enum RadioChannelType {
  kRadioChannelCollected = 0,
  kRadioChannelHistory = 1,
};

class RadioChannelChangedObserver {
 public:
  virtual ~RadioChannelChangedObserver() {}

  // A list was filled or is announced again: the channels concerned, in
  // list order.
  virtual void OnRadioChannelLoaded(const std::vector<long>& channel_ids,
                                    RadioChannelType type) = 0;
  virtual void OnRadioChannelAdded(long channel_id, RadioChannelType type) = 0;
  virtual void OnRadioChannelDeleted(long channel_id,
                                     RadioChannelType type) = 0;
  // A list was emptied.
  virtual void OnRadioChannelClean(RadioChannelType type) = 0;

  void NotifyRadioChannelLoaded(const std::vector<long>& channel_ids,
                                RadioChannelType type);
  void NotifyRadioChannelAdded(long channel_id, RadioChannelType type);
  void NotifyRadioChannelDeleted(long channel_id, RadioChannelType type);
  void NotifyRadioChannelClean(RadioChannelType type);
};

#endif  // CORE_RADIO_RADIO_CHANNEL_CHANGED_OBSERVER_H_
