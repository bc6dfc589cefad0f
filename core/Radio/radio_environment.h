// What every radio channel of the program shares: the song model, who is
// logged in, the quality setting and what the listener did with the song
// being left.

#ifndef CORE_RADIO_RADIO_ENVIRONMENT_H_
#define CORE_RADIO_RADIO_ENVIRONMENT_H_

#include <stdint.h>

#include <functional>
#include <memory>

#include "core/Radio/radio_song_model.h"

class CurrentSongPlayStat;

struct RadioEnvironment {
  std::shared_ptr<RadioSongModel> songs;
  // The current login's user id, 0 when nobody is logged in.
  std::function<uint32_t()> user_id;
  // The play-online quality setting, 1 to 5.
  std::function<int32_t()> quality_level;
  // May be null: the song being left then reports nothing played.
  CurrentSongPlayStat* play_stat = nullptr;
  // The longest a channel waits for its server's offer; a server that
  // takes the connection and never answers must not hold the play manager
  // for ever.
  int reply_wait_ms = 30000;
};

#endif  // CORE_RADIO_RADIO_ENVIRONMENT_H_
