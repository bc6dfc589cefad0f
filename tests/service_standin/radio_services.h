// The radio services on the stand-in: the play server, which feeds each
// channel's songs in turn (GBK answers, "Code" 200), and the radio centre's
// collection of channels per user. Both check their families' signatures
// and refuse a request whose signature is wrong (403).
//
//   service_standin::RadioServices radio(&standin);
//   radio.SetChannel(9, {song_a, song_b, song_c});

#ifndef SERVICE_STANDIN_RADIO_SERVICES_H_
#define SERVICE_STANDIN_RADIO_SERVICES_H_

#include <stdint.h>

#include <memory>
#include <string>
#include <vector>

#include "service_standin/service_standin.h"

namespace service_standin {

struct RadioSong {
  int64_t qv_song_id = 0;
  int64_t music_id = 0;  // the radio server's id
  std::string song;      // UTF-8
  std::string singer;
  std::string format = "mp3";
  int bitrate = 128;
  int duration_ms = 2000;
  uint32_t file_size = 0;
  uint32_t qv_singer_id = 0;
  // Served at "/files/" + file.
  std::string file;
};

struct RadioChannelInfo {
  int64_t id = 0;
  std::string name;  // UTF-8
  int type = 0;
  std::string picture;
};

class RadioServices {
 public:
  explicit RadioServices(ServiceStandin* standin);
  ~RadioServices();

  // The songs a channel offers, in turn, round and round.
  void SetChannel(int64_t channel_id, std::vector<RadioSong> songs);
  // Leaves "Next2" out of the answers.
  void SetOmitLookahead(bool omit);
  void SetCollected(uint32_t user_id, std::vector<RadioChannelInfo> channels);
  std::vector<int64_t> Collected(uint32_t user_id);

 private:
  struct State;
  std::shared_ptr<State> state_;
};

}  // namespace service_standin

#endif  // SERVICE_STANDIN_RADIO_SERVICES_H_
