/*
 * Looks channels up by walking from the front, so when an id occurs twice, Find and Remove both
 * act on the older entry.
 */
#include "core/Radio/radio_channel_list.h"

RadioChannelPtr RadioChannelList::Find(long channel_id) const {
  for (const RadioChannelPtr& channel : channels_) {
    if (channel->channel_id() == channel_id)
      return channel;
  }
  return nullptr;
}

long RadioChannelList::FrontChannelId() const {
  return channels_.empty() ? -1 : channels_.front()->channel_id();
}

bool RadioChannelList::Remove(long channel_id) {
  for (auto it = channels_.begin(); it != channels_.end(); ++it) {
    if ((*it)->channel_id() == channel_id) {
      // Erasing invalidates the iterator, so the loop must end here.
      channels_.erase(it);
      return true;
    }
  }
  return false;
}
