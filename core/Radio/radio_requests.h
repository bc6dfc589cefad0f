// The radio server's four requests and the reading of its offers.
//
// Every request asks the server with the client fields, what the channel
// needs now and what became of the song being left ("Old" parameters),
// signed with the radio family. The server answers, in GBK, with the song
// to play now ("Next") and the one it means to offer after it ("Next2");
// each becomes a song of the song model with a URL item at the quality
// its bit rate gives, so the play path starts it like any online song.

#ifndef CORE_RADIO_RADIO_REQUESTS_H_
#define CORE_RADIO_RADIO_REQUESTS_H_

#include <stdint.h>

#include <memory>
#include <string>

#include "core/Radio/radio_item.h"
#include "core/Radio/radio_song_model.h"
#include "network/http_request_base.h"

namespace Json {
class Value;
}  // namespace Json

class RadioChannel;

// The URL item's quality for a bit rate in kbit/s.
int32_t RadioQualityOfBitrate(int32_t bitrate);
// The "Quality" parameter for the play-online quality setting.
int32_t RadioRequestQuality(int32_t quality_level);

// Reads a reply body (GBK) into the two items: both lose their song first;
// a reply that is no JSON object, or whose "Code" is not 200, leaves them
// without. An item the reply does not give (missing, not an object) stays
// without a song, and no song is made for it.
void ParseRadioItemsReply(const std::string& gbk_body,
                          RadioSongModel* songs,
                          RadioItem* current,
                          RadioItem* lookahead);
void ParseRadioItem(const Json::Value& value,
                    RadioSongModel* songs,
                    RadioItem* item);

// Reads the channel (id, current item) only while it is being sent.
class RadioRequest : public HttpRequestBase {
 public:
  void GetUrl(std::string* full_url) override;
  void GetUrlParams(Qirvo_Net::HttpParams* query) override;

 protected:
  enum Kind { kPlayManual, kPlayAuto, kOnDemand, kSetPause };
  RadioRequest(Kind kind, RadioChannel* channel);

  const Kind kind_;
  RadioChannel* const channel_;
  // OnDemand: the chosen song's MusicId2.
  int32_t chosen_music_id2_ = 0;
};

class RadioPlayManulRequest : public RadioRequest {
 public:
  explicit RadioPlayManulRequest(RadioChannel* channel);
};

class RadioPlayAutoRequest : public RadioRequest {
 public:
  explicit RadioPlayAutoRequest(RadioChannel* channel);
};

class RadioOnDemandRequest : public RadioRequest {
 public:
  RadioOnDemandRequest(RadioChannel* channel, int32_t music_id2);
};

class RadioSetPauseRequest : public RadioRequest {
 public:
  explicit RadioSetPauseRequest(RadioChannel* channel);
};

#endif  // CORE_RADIO_RADIO_REQUESTS_H_
