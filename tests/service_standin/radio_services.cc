#include "service_standin/radio_services.h"
#include "service_standin/standin_json.h"

#include <stdlib.h>

#include <algorithm>
#include <map>
#include <mutex>
#include <utility>

#include <json/json.h>

namespace service_standin {

namespace {

const char kPlayManual[] = "/v2/PlayManual/post.json";
const char kPlayAuto[] = "/v2/PlayAuto/post.json";
const char kOnDemand[] = "/v2/OnDemand/put.json";
const char kSetPause[] = "/v2/SetPause/put.json";
const char kCollectedList[] = "/ccollect/list/get.do";
const char kCollect[] = "/ccollect/post.do";
const char kUncollect[] = "/ccollect/delete.do";
const int kRadioServiceFamily = 2;
const int kCollectionFamily = 3;

// The first parameter of that name wins. A missing one gives -1, while text that doesn't start
// with a number gives 0, since atoll reports no errors.
int64_t Number(const QueryParams& params, const std::string& name) {
  for (const auto& param : params) {
    if (param.first == name)
      return atoll(param.second.c_str());
  }
  return -1;
}

}  // namespace

// The methods here take no lock themselves: the caller must hold |lock| around them, as both
// handlers do.
struct RadioServices::State {
  struct Channel {
    std::vector<RadioSong> songs;
    // Index in |songs| of what the next automatic play offers.
    size_t next = 0;
  };

  Json::Value ItemJson(const RadioSong& song) {
    Json::Value item(Json::objectValue);
    item["QVSongID"] = static_cast<Json::Int64>(song.qv_song_id);
    item["MusicID"] = static_cast<Json::Int64>(song.music_id);
    item["Song"] = song.song;
    item["Singer"] = song.singer;
    item["Format"] = song.format;
    item["Bitrate"] = song.bitrate;
    item["Duration"] = song.duration_ms;
    item["FileSize"] = song.file_size;
    item["QVSingerID"] = song.qv_singer_id;
    item["URL"] = ServiceStandin::FileUrl(song.file);
    // Counted up before use, so the first item gets 1. All channels share the count, and an answer
    // with both "Next" and "Next2" uses up two numbers.
    item["SerialNo"] = ++serial;
    item["isPlugIn"] = 0;
    return item;
  }

  // The song at |at| of the channel as "Next", the one after as "Next2".
  std::string Offer(Channel* channel, size_t at) {
    // The channel must have songs, because their count is a divisor below. With three songs and
    // |at| 2, "Next" is song 2, "Next2" wraps round to song 0, and the next automatic play starts
    // at 0.
    Json::Value root(Json::objectValue);
    root["Code"] = 200;
    const size_t count = channel->songs.size();
    root["Next"] = ItemJson(channel->songs[at % count]);
    if (!omit_lookahead)
      root["Next2"] = ItemJson(channel->songs[(at + 1) % count]);
    // Moves on by one although two songs may be shown: what was announced as "Next2" is the "Next"
    // of the following automatic play.
    channel->next = (at + 1) % count;
    return Utf8ToGbk(WriteJson(root));
  }

  std::string AnswerPlay(const RecordedRequest& record) {
    auto found = channels.find(Number(record.params, "ChannelID"));
    // An unknown channel and an empty one are refused alike, in the body's code only. This check
    // also keeps Offer from dividing by zero.
    if (found == channels.end() || found->second.songs.empty())
      return "{\"Code\":404}";
    Channel* channel = &found->second;
    // A manual play starts again from the first song, wherever the channel stood.
    if (record.path == kPlayManual)
      return Offer(channel, 0);
    if (record.path == kPlayAuto)
      return Offer(channel, channel->next);
    // kOnDemand: the song asked for by its radio id.
    const int64_t wanted = Number(record.params, "OldMusicID");
    // Playing goes on from the song found: with four songs, a request for the one at index 1
    // leaves index 2 as the next. An id the channel doesn't have falls back to the automatic
    // order.
    for (size_t i = 0; i < channel->songs.size(); ++i) {
      if (channel->songs[i].music_id == wanted)
        return Offer(channel, i);
    }
    return Offer(channel, channel->next);
  }

  std::string AnswerCollection(const RecordedRequest& record) {
    const uint32_t user = static_cast<uint32_t>(Number(record.params, "tuid"));
    // A user not seen before gets an empty list here, so listing answers a count of 0.
    std::vector<RadioChannelInfo>& list = collected[user];
    if (record.path == kCollectedList) {
      Json::Value root(Json::objectValue);
      root["data"]["count"] = static_cast<int>(list.size());
      // Set as an array even when nothing follows, so that an empty collection is written as []
      // and not as null.
      root["data"]["collects"] = Json::Value(Json::arrayValue);
      for (const RadioChannelInfo& info : list) {
        Json::Value entry(Json::objectValue);
        entry["uccTuid"] = user;
        entry["channel"]["ciId"] = static_cast<Json::Int64>(info.id);
        entry["channel"]["ciName"] = info.name;
        entry["channel"]["ciType"] = info.type;
        entry["channel"]["ciBackgroundImg"] = info.picture;
        root["data"]["collects"].append(entry);
      }
      return WriteJson(root);
    }
    const int64_t id = Number(record.params, "ciId");
    auto at = std::find_if(
        list.begin(), list.end(),
        [id](const RadioChannelInfo& info) { return info.id == id; });
    if (record.path == kCollect) {
      // Collecting a channel twice keeps one entry. A new entry has only its id; name, type and
      // picture stay at their defaults.
      if (at == list.end()) {
        RadioChannelInfo info;
        info.id = id;
        list.push_back(info);
      }
    } else if (at != list.end()) {
      // Removing a channel that isn't in the list changes nothing and is answered with 200 all the
      // same.
      list.erase(at);
    }
    return "{\"code\":200}";
  }

  std::mutex lock;
  std::map<int64_t, Channel> channels;
  std::map<uint32_t, std::vector<RadioChannelInfo>> collected;
  bool omit_lookahead = false;
  int serial = 0;
};

RadioServices::RadioServices(ServiceStandin* standin)
    : state_(std::make_shared<State>()) {
  std::shared_ptr<State> state = state_;
  // One handler serves all four play paths and tells them apart by the recorded path. A pause is
  // only checked and acknowledged; it leaves the channel's position alone.
  PathHandler play = [state](RecordedRequest* record, int* status,
                             std::string* body, std::string* content_type) {
    record->signing_family = kRadioServiceFamily;
    record->signature_ok = VerifySignature(record->params, kRadioServiceFamily);
    *content_type = "application/json; charset=gbk";
    if (!record->signature_ok) {
      *status = 403;
      *body = "{\"Code\":403}";
      return;
    }
    std::lock_guard<std::mutex> hold(state->lock);
    *body = record->path == kSetPause ? "{\"Code\":200}"
                                      : state->AnswerPlay(*record);
  };
  for (const char* path : {kPlayManual, kPlayAuto, kOnDemand, kSetPause})
    standin->AddPathHandler(path, play);
  PathHandler collection = [state](RecordedRequest* record, int* status,
                                   std::string* body,
                                   std::string* content_type) {
    record->signing_family = kCollectionFamily;
    record->signature_ok = VerifySignature(record->params, kCollectionFamily);
    if (!record->signature_ok) {
      *status = 403;
      *body = "{\"code\":403}";
      return;
    }
    std::lock_guard<std::mutex> hold(state->lock);
    *body = state->AnswerCollection(*record);
  };
  for (const char* path : {kCollectedList, kCollect, kUncollect})
    standin->AddPathHandler(path, collection);
}

RadioServices::~RadioServices() = default;

void RadioServices::SetChannel(int64_t channel_id,
                               std::vector<RadioSong> songs) {
  std::lock_guard<std::mutex> hold(state_->lock);
  state_->channels[channel_id].songs = std::move(songs);
  // New songs start from the first one, whatever the old list had reached.
  state_->channels[channel_id].next = 0;
}

void RadioServices::SetOmitLookahead(bool omit) {
  std::lock_guard<std::mutex> hold(state_->lock);
  state_->omit_lookahead = omit;
}

void RadioServices::SetCollected(uint32_t user_id,
                                 std::vector<RadioChannelInfo> channels) {
  std::lock_guard<std::mutex> hold(state_->lock);
  state_->collected[user_id] = std::move(channels);
}

std::vector<int64_t> RadioServices::Collected(uint32_t user_id) {
  std::lock_guard<std::mutex> hold(state_->lock);
  std::vector<int64_t> ids;
  for (const RadioChannelInfo& info : state_->collected[user_id])
    ids.push_back(info.id);
  return ids;
}

}  // namespace service_standin
