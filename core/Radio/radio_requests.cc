/*
 * Builds the radio server's requests from a channel's current item, the song model's facts and the
 * play statistics, and turns the replies back into songs. The parameters are gathered first, then
 * signed, then encoded, in that order. In the other direction a reply is converted from GBK and
 * its code checked; each offer is then matched to a known song or added as a new one, and gets a
 * URL item only if the song has none at that quality.
 */
#include "core/Radio/radio_requests.h"

#include <json/json.h>

#include "base/string_number_conversions.h"
#include "common/code_page_util.h"
#include "core/Radio/radio_channel.h"
#include "core/playcontrol/current_song_play_stat.h"
#include "core/playlist/service_json.h"
#include "network/request_params.h"
#include "network/service_list.h"

namespace {

// Indexed by RadioRequest::Kind, so the order here must follow that enum. GetUrl appends the path
// to the service's URL with nothing in between.
const char* const kPaths[] = {
    "v2/PlayManual/post.json",
    "v2/PlayAuto/post.json",
    "v2/OnDemand/put.json",
    "v2/SetPause/put.json",
};

// Keeps user ids unsigned, so one above 2147483647 is not sent as a negative number.
void AddUnsigned(const char* name, uint32_t value, Qirvo_Net::HttpParams* q) {
  q->emplace_back(name, base::UintToString(value));
}

}  // namespace

// Each bound belongs to the lower step: 320 is still high, 321 is super high. A missing bit rate
// is read as 0 and so counts as compressed.
int32_t RadioQualityOfBitrate(int32_t bitrate) {
  if (bitrate <= 128)
    return kQualityCompressed;
  if (bitrate <= 192)
    return kQualityStandard;
  if (bitrate <= 320)
    return kQualityHigh;
  if (bitrate <= 360)
    return kQualitySuperHigh;
  return kQualityLossless;
}

// Levels 3 and 4 ask for the same quality, and level 5 asks for 0. Any other level, such as the 0
// used when the environment gives no setting, is treated like level 2.
int32_t RadioRequestQuality(int32_t quality_level) {
  switch (quality_level) {
    case 1:
      return 1;
    case 2:
      return 2;
    case 3:
    case 4:
      return 3;
    case 5:
      return 0;
    default:
      return 2;
  }
}

// Looks for the song by QVSongID, then by MusicID, and adds one only when both fail. A song
// already known keeps its title, singer and other data; the reply's texts go only into a new one.
void ParseRadioItem(const Json::Value& value,
                    RadioSongModel* songs,
                    RadioItem* item) {
  using service_json::Member;
  auto int32_of = [&value](const char* name) {
    return service_json::ToInt32(Member(value, name), 0);
  };
  auto text_of = [&value](const char* name) {
    return service_json::ToText(Member(value, name));
  };
  const int32_t qv_song_id = int32_of("QVSongID");
  const int32_t bitrate = int32_of("Bitrate");
  const int32_t quality = RadioQualityOfBitrate(bitrate);
  // An id below 1 means that none was given. New songs are stored with the 0 they came with, so
  // looking up 0 could match an unrelated song.
  long song_id = qv_song_id >= 1 ? songs->FindByMusicId(qv_song_id) : -1;
  int32_t music_id2 = 0;
  if (song_id < 0) {
    music_id2 = int32_of("MusicID");
    if (music_id2 >= 1)
      song_id = songs->FindByMusicId2(music_id2);
  }
  if (song_id < 0) {
    RadioSongModel::NewSong song;
    song.title = text_of("Song");
    song.singer = text_of("Singer");
    song.format = text_of("Format");
    song.bitrate = bitrate;
    song.duration_ms = int32_of("Duration");
    // Read as unsigned, so sizes up to 4294967295 keep their value.
    song.file_size = service_json::ToUInt32(Member(value, "FileSize"), 0);
    song.music_id = qv_song_id;
    song.music_id2 = music_id2;
    song.singer_id = service_json::ToUInt32(Member(value, "QVSingerID"), 0);
    song_id = songs->AddSong(song);
  }
  item->songId = song_id;
  item->isPlugIn = service_json::ToBool(Member(value, "isPlugIn"));
  item->PlugInID = int32_of("PlugInID");
  item->PlugInName = text_of("PlugInName");
  item->SerialNo = int32_of("SerialNo");
  // An item already there is left alone, even if the reply brings another URL. With a bit rate of
  // 160 only an item at the standard quality counts as already there.
  if (!songs->HasUrl(song_id, quality)) {
    SongUrlItem url;
    url.SongId = static_cast<int32_t>(song_id);
    url.Quality = quality;
    url.Url = text_of("URL");
    url.Duration = int32_of("Duration");
    url.Bitrate = bitrate;
    url.Format = text_of("Format");
    url.UrlUpdateTime = 0;
    songs->AddUrl(url);
  }
}

void ParseRadioItemsReply(const std::string& gbk_body,
                          RadioSongModel* songs,
                          RadioItem* current,
                          RadioItem* lookahead) {
  // Cleared before any check, so that no early return leaves the former song in place. The other
  // fields, such as SerialNo, keep their old values unless an offer fills them.
  current->songId = -1;
  lookahead->songId = -1;
  if (gbk_body.empty())
    return;
  Json::Value root;
  // The conversion has to come before parsing: the second byte of a GBK character can equal an
  // ASCII backslash, which JSON would read as an escape.
  if (!service_json::Parse(GbkToUtf8(gbk_body), &root) || !root.isObject())
    return;
  // A missing code reads as 0 and is refused like any other failure.
  if (service_json::ToInt32(service_json::Member(root, "Code"), 0) != 200)
    return;
  // A reply without an offer gives no song: making an empty one would
  // leave a song without a URL in the model at every such reply, and hand
  // it to the player.
  const Json::Value& next = service_json::Member(root, "Next");
  if (next.isObject())
    ParseRadioItem(next, songs, current);
  const Json::Value& next2 = service_json::Member(root, "Next2");
  if (next2.isObject())
    ParseRadioItem(next2, songs, lookahead);
}

RadioRequest::RadioRequest(Kind kind, RadioChannel* channel)
    : kind_(kind), channel_(channel) {
  method = 0;
  // Only a manual play sets its own time limits; the other kinds keep those of the base class.
  if (kind == kPlayManual) {
    connectTimeout = 5;
    timeout = 10;
  }
}

void RadioRequest::GetUrl(std::string* full_url) {
  *full_url =
      ServiceList::GetInstance()->GetServiceUrl(
          kServiceFMPlayStream, static_cast<unsigned>(channel_->channel_id())) +
      kPaths[kind_];
}

void RadioRequest::GetUrlParams(Qirvo_Net::HttpParams* query) {
  const RadioEnvironment& env = channel_->environment();
  const uint32_t user_id = env.user_id ? env.user_id() : 0;
  AddCommonRequestParams(query, static_cast<int32_t>(user_id));
  // One copy serves the whole method, so the song looked up and the serial number sent belong to
  // the same item.
  const RadioItem current = channel_->current_item();
  RadioSongModel::SongFacts facts;
  // An on-demand request sends the chosen song's id and no play report, so it needs no facts of
  // the current song.
  if (kind_ != kOnDemand && current.songId >= 0)
    env.songs->GetSongFacts(current.songId, &facts);
  const CurrentSongPlayStat* stat = env.play_stat;
  // A manual play reports duration and position but not the four flags, automatic play and pause
  // report both, and on demand reports neither.
  const bool report_play = kind_ != kOnDemand;
  const bool report_flags = kind_ == kPlayAuto || kind_ == kSetPause;

  AddInt64RequestParam("NetType", query, 0);
  if (kind_ != kSetPause) {
    AddInt64RequestParam(
        "Quality", query,
        RadioRequestQuality(env.quality_level ? env.quality_level() : 0));
  }
  AddUnsigned("UserID", user_id, query);
  AddInt64RequestParam("ChannelID", query, channel_->channel_id());
  if (kind_ != kSetPause) {
    // "PlugIns" is an empty text, never sent.
    AddInt64RequestParam("CacheMSeconds", query, 0);
  }
  // Without play statistics the old user, the position and the flags all go out as 0.
  if (report_play)
    AddUnsigned("OldUserID", stat ? stat->user_id.load() : 0, query);
  AddInt64RequestParam(
      "OldMusicID", query,
      kind_ == kOnDemand ? chosen_music_id2_ : facts.music_id2);
  AddInt64RequestParam("OldSerialNo", query, current.SerialNo);
  if (report_play) {
    AddInt64RequestParam("OldDuration", query, facts.duration_ms);
    AddInt64RequestParam("OldPlayedMSeconds", query,
                         stat ? stat->played_position.load() : 0);
  }
  if (report_flags) {
    AddInt64RequestParam("OldSkipped", query, stat && stat->skipped ? 1 : 0);
    AddInt64RequestParam("OldCollected", query,
                         stat && stat->collected ? 1 : 0);
    AddInt64RequestParam("OldLoved", query, stat && stat->loved ? 1 : 0);
    AddInt64RequestParam("OldHated", query, stat && stat->hated ? 1 : 0);
  }
  // The signature covers the parameters gathered so far in their unencoded form, so new ones must
  // be added above this line. If no signature could be made, the parameter is left out.
  const std::string sign = MakeRequestSign(*query, kSignKeyRadio);
  if (!sign.empty())
    query->emplace_back("sign", sign);
  EncodeRequestParams(query);
}

RadioPlayManulRequest::RadioPlayManulRequest(RadioChannel* channel)
    : RadioRequest(kPlayManual, channel) {}

RadioPlayAutoRequest::RadioPlayAutoRequest(RadioChannel* channel)
    : RadioRequest(kPlayAuto, channel) {}

RadioOnDemandRequest::RadioOnDemandRequest(RadioChannel* channel,
                                           int32_t music_id2)
    : RadioRequest(kOnDemand, channel) {
  // Set in the body because a base class's member cannot stand in this initializer list.
  // GetUrlParams sends it as "OldMusicID" in place of the current song's id.
  chosen_music_id2_ = music_id2;
}

RadioSetPauseRequest::RadioSetPauseRequest(RadioChannel* channel)
    : RadioRequest(kSetPause, channel) {}
