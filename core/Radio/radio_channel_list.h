// One of the radio manager's lists of channels, oldest first.

#ifndef CORE_RADIO_RADIO_CHANNEL_LIST_H_
#define CORE_RADIO_RADIO_CHANNEL_LIST_H_

#include <deque>

#include "core/Radio/radio_channel.h"

class RadioChannelList {
 public:
  // The first channel with the id, or empty.
  RadioChannelPtr Find(long channel_id) const;
  // No check for a channel already in the list.
  void Append(const RadioChannelPtr& channel) { channels_.push_back(channel); }
  // -1 for an empty list.
  long FrontChannelId() const;
  // Removes the first channel with the id; false when there was none.
  bool Remove(long channel_id);
  void Clear() { channels_.clear(); }

  size_t size() const { return channels_.size(); }
  const std::deque<RadioChannelPtr>& channels() const { return channels_; }

 private:
  std::deque<RadioChannelPtr> channels_;
};

#endif  // CORE_RADIO_RADIO_CHANNEL_LIST_H_
