// One song the radio server offered for a channel.

#ifndef CORE_RADIO_RADIO_ITEM_H_
#define CORE_RADIO_RADIO_ITEM_H_

#include <stdint.h>

#include <string>

struct RadioItem {
  // The song model's id; -1 for no song.
  long songId = -1;
  // The server's number of the offer, sent back as "OldSerialNo".
  int32_t SerialNo = 0;
  bool isPlugIn = false;
  int32_t PlugInID = 0;
  std::wstring PlugInName;
};

#endif  // CORE_RADIO_RADIO_ITEM_H_
