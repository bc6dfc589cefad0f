#include "service_standin/all_services.h"

#include "service_standin/standin_json.h"

namespace service_standin {

namespace {

// A missing field reads as empty text, so an incomplete entry does not fail the load.
std::string Text(const Json::Value& entry, const char* name) {
  return entry.get(name, "").asString();
}

}  // namespace

AllServices::AllServices(ServiceStandin* standin)
    : users(standin),
      playlists(standin),
      radio(standin),
      media(standin),
      release(standin),
      stats(standin),
      sns(standin, &users),
      pages(standin),
      standin_(standin) {
  // The callback keeps this object's address, so the object must stay where it is while the user
  // service can still call.
  users.SetTokenListener(
      [this](const std::string& token, int32_t tuid) { OnToken(token, tuid); });
}

void AllServices::OnToken(const std::string& token, int32_t tuid) {
  std::vector<int64_t> favourites;
  {
    std::lock_guard<std::mutex> hold(lock_);
    // A later login takes the list from the earlier token, so changes made under it carry over.
    // Only the first login uses the catalogue's list.
    auto earlier = tokens_.find(tuid);
    if (earlier != tokens_.end())
      favourites = playlists.Favourites(earlier->second);
    else
      favourites = favourites_[tuid];
    tokens_[tuid] = token;
  }
  // Done with the lock released; the copied list is all that is needed from the maps.
  playlists.AddAccount(token);
  playlists.SetFavourites(token, favourites);
}

bool AllServices::LoadCatalogue(const std::string& folder) {
  if (!standin_->LoadCatalogue(folder))
    return false;
  std::string text;
  Json::Value root;
  if (!ReadWholeFile(folder + "/catalogue.json", &text) ||
      !ReadJsonObject(text, &root)) {
    return false;
  }
  auto file = [&folder](const Json::Value& entry) {
    std::string bytes;
    ReadWholeFile(folder + "/files/" + Text(entry, "file"), &bytes);
    return bytes;
  };
  // A section missing from the file reads as null and loops zero times, so each one is optional.
  for (const Json::Value& entry : root["accounts"]) {
    const int32_t tuid = users.AddAccount(
        Text(entry, "name"), Text(entry, "password"), Text(entry, "nick_name"));
    // OnToken reads the same map under this lock.
    std::lock_guard<std::mutex> hold(lock_);
    for (const Json::Value& id : entry["favourites"])
      favourites_[tuid].push_back(id.asInt64());
  }
  for (const Json::Value& entry : root["sina_accounts"]) {
    sns.AddSinaAccount(Text(entry, "code"), Text(entry, "uid"),
                       Text(entry, "token"));
  }
  for (const Json::Value& entry : root["qq_accounts"])
    sns.AddQQAccount(Text(entry, "token"), Text(entry, "openid"));
  for (const Json::Value& entry : root["lyrics"]) {
    MediaServices::Lyric lyric;
    lyric.id = entry.get("id", 0).asUInt();
    lyric.title = Text(entry, "title");
    lyric.artist = Text(entry, "artist");
    lyric.trc = entry.get("trc", false).asBool();
    lyric.text = file(entry);
    media.AddLyric(lyric);
  }
  for (const Json::Value& entry : root["pictures"]) {
    MediaServices::Picture picture;
    picture.artist = Text(entry, "artist");
    picture.bytes = file(entry);
    media.AddPicture(picture);
  }
  for (const Json::Value& entry : root["suggestions"]) {
    std::vector<MediaServices::Suggestion> values;
    for (const Json::Value& value : entry["values"]) {
      MediaServices::Suggestion suggestion;
      suggestion.val = Text(value, "val");
      suggestion.hit = value.get("hit", 0).asInt();
      suggestion.hot = value.get("hot", 0).asInt();
      values.push_back(suggestion);
    }
    media.SetSuggestions(Text(entry, "query"), values);
  }
  for (const Json::Value& entry : root["channels"]) {
    std::vector<RadioSong> songs;
    for (const Json::Value& item : entry["songs"]) {
      RadioSong song;
      song.qv_song_id = item.get("qv_song_id", 0).asInt64();
      song.music_id = item.get("music_id", 0).asInt64();
      song.song = Text(item, "song");
      song.singer = Text(item, "singer");
      // Left out, these fields describe a two-second MP3 at 128.
      song.format = item.get("format", "mp3").asString();
      song.bitrate = item.get("bitrate", 128).asInt();
      song.duration_ms = item.get("duration_ms", 2000).asInt();
      song.file = Text(item, "file");
      // Measured from the file's bytes rather than read from the catalogue, so the two need not be
      // kept in step by hand.
      song.file_size = static_cast<uint32_t>(file(item).size());
      songs.push_back(song);
    }
    radio.SetChannel(entry.get("id", 0).asInt64(), songs);
  }
  // Asked first because indexing a missing member would add a null one, and that would then
  // replace the service's own answer.
  if (root.isMember("release"))
    release.SetAnswer(WriteJson(root["release"]));
  return true;
}

}  // namespace service_standin
