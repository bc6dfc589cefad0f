/*
 * Converts between the JSON texts exchanged with web pages and the program's own structures.
 * Incoming text goes through ReadPayload, which parses it and turns each JSON error into a false
 * result; the Parse and Decode functions supply the member reads. Three decoders go further and
 * find or create songs and channels in the centers and the radio manager they are given. The Build
 * functions go the other way, and all of them write through one helper, so their output has the
 * same compact form.
 */
#include "AppUI/ContentPanel/web_payloads.h"

#include <json/reader.h>
#include <json/writer.h>

#include <functional>
#include <memory>

#include "base/utf_string_conversions.h"
#include "core/Radio/radio_manager.h"
#include "core/playlist/playlist.h"
#include "core/songurl/json_helper.h"
#include "core/songurl/song_url_center.h"
#include "core/user/user_session.h"

namespace {

// Parses |text| and lets |read| take the members; false when the text is
// not JSON or a member read met the wrong kind of value.
bool ReadPayload(const std::wstring& text,
                 const std::function<void(const Json::Value& root)>& read) {
  const std::string utf8 = WideToUTF8(text);
  Json::CharReaderBuilder builder;
  std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
  Json::Value root;
  std::string errors;
  // The try block covers the member reads as well as the parsing, because jsoncpp throws when a
  // value cannot be converted, such as asInt on a string, or when a member is asked of something
  // that is not an object.
  try {
    if (!reader->parse(utf8.data(), utf8.data() + utf8.size(), &root,
                       &errors)) {
      return false;
    }
    read(root);
  } catch (const Json::Exception&) {
    return false;
  }
  return true;
}

// A missing or null member gives an empty text, and numbers and booleans are turned into text. An
// array or object throws, which ReadPayload reports as false.
std::wstring Text(const Json::Value& value) {
  return UTF8ToWide(value.asString());
}

// An empty indentation puts everything on one line, and emitUTF8 keeps non-ASCII letters instead
// of escaping them. Each text ends with a line break.
std::wstring Write(const Json::Value& root) {
  Json::StreamWriterBuilder builder;
  builder["indentation"] = "";
  builder["emitUTF8"] = true;
  return UTF8ToWide(Json::writeString(builder, root) + "\n");
}

// The caller's pointer must really point to a wide string, and in SetNumber to a 32-bit integer;
// the cast checks nothing, so each field has to be paired with the right setter.
void SetText(void* field, const std::wstring& value) {
  *static_cast<std::wstring*>(field) = value;
}

void SetNumber(void* field, int32_t value) {
  *static_cast<int32_t*>(field) = value;
}

}  // namespace

bool ParseSongListPayload(const std::wstring& text, ParsedSongList* out) {
  // Filled separately and moved out only on success, so a payload that fails at its fifth song
  // leaves the caller's list untouched.
  ParsedSongList parsed;
  const bool ok = ReadPayload(text, [&parsed](const Json::Value& root) {
    parsed.list_id = root["listId"].asInt();
    parsed.list_name = Text(root["listName"]);
    parsed.source = root["source"].asInt();
    parsed.operation = root["opType"].asInt();
    const Json::Value& songs = root["songList"];
    // Reading past the end of a const array gives null, which stops the loop; a missing songList
    // gives no songs in the same way. A null inside the array also stops it: of [a, null, b] only
    // a is taken.
    for (Json::ArrayIndex i = 0; !songs[i].isNull(); ++i) {
      const Json::Value& element = songs[i];
      SongEntry song;
      // asUInt throws on a negative number, so one such id refuses the whole payload.
      song.music_id = element["musicId"].asUInt();
      song.title = Text(element["musicName"]);
      song.singer = Text(element["singerName"]);
      song.album = Text(element["albumName"]);
      song.singer_id = element["singerId"].asUInt();
      // The raw element travels with the song because AddSongUrlsFromPayload reads the URLs from
      // it later.
      song.entry = element;
      parsed.songs.push_back(std::move(song));
    }
  });
  if (ok)
    *out = std::move(parsed);
  return ok;
}

bool ParseChannelPayload(const std::wstring& text, ChannelEntry* out) {
  return ReadPayload(text, [out](const Json::Value& root) {
    // Built locally and assigned after the last read, so a throw halfway leaves the output as it
    // was. The decoders below follow the same pattern.
    ChannelEntry channel;
    channel.channel_id = root["channelId"].asInt();
    channel.name = Text(root["channelName"]);
    channel.type = root["channelType"].asInt();
    channel.picture_url = Text(root["channelPicture"]);
    *out = channel;
  });
}

bool ParseChannelSongPayload(const std::wstring& text, ChannelSongEntry* out) {
  return ReadPayload(text, [out](const Json::Value& root) {
    ChannelSongEntry song;
    // Missing numbers read as 0, so a payload without musicId still succeeds, with id 0.
    song.music_id = root["musicId"].asInt();
    song.title = Text(root["musicName"]);
    song.singer = Text(root["singerName"]);
    *out = song;
  });
}

bool DecodeShareSongPayload(const std::wstring& text, ShareSongPayload* out) {
  return ReadPayload(text, [out](const Json::Value& root) {
    ShareSongPayload share;
    share.music_id = root["musicId"].asInt();
    share.music_name = Text(root["musicName"]);
    share.singer_name = Text(root["singerName"]);
    share.artist_head_url = Text(root["artistHeadUrl"]);
    *out = share;
  });
}

bool DecodeSharePlaylistPayload(const std::wstring& text,
                                SharePlaylistPayload* out) {
  return ReadPayload(text, [out](const Json::Value& root) {
    SharePlaylistPayload share;
    share.list_id = root["listId"].asInt();
    share.list_name = Text(root["listName"]);
    share.creator = Text(root["creator"]);
    share.album_url = Text(root["albumUrl"]);
    *out = share;
  });
}

bool DecodeShareChannelPayload(const std::wstring& text,
                               ShareChannelPayload* out) {
  return ReadPayload(text, [out](const Json::Value& root) {
    ShareChannelPayload share;
    share.channel_id = root["channelId"].asInt();
    share.channel_name = Text(root["channelName"]);
    share.album_url = Text(root["albumUrl"]);
    *out = share;
  });
}

bool DecodeShareChannelSongPayload(const std::wstring& text,
                                   ShareChannelSongPayload* out) {
  return ReadPayload(text, [out](const Json::Value& root) {
    ShareChannelSongPayload share;
    share.channel_id = root["channelId"].asInt();
    share.music_id = root["musicId"].asInt();
    share.music_name = Text(root["musicName"]);
    share.singer_name = Text(root["singerName"]);
    share.artist_head_url = Text(root["artistHeadUrl"]);
    *out = share;
  });
}

bool ParseLibraryNavigation(const std::wstring& text, LibraryNavigation* out) {
  return ReadPayload(text, [out](const Json::Value& root) {
    LibraryNavigation navigation;
    // Read as text, so a page may send the type as a number: 3 becomes "3".
    navigation.type = Text(root["type"]);
    navigation.url = Text(root["url"]);
    *out = navigation;
  });
}

// Ties the URLs found in the element to the given song id. False means there were none and the
// center was not touched.
bool AddSongUrlsFromPayload(const Json::Value& entry,
                            long song_id,
                            SongUrlCenter* urls) {
  JsonHelper::SongUrlList items;
  // The URL reader takes kinds as they come and never throws.
  JsonHelper::ParseSongUrlLists(static_cast<int32_t>(song_id), entry, &items);
  if (items.empty())
    return false;
  urls->AddSongUrlList(std::move(items));
  return true;
}

SongItemCenter::SongItemFiller FillSongItemFromPayload(const SongEntry& song) {
  // The song is captured by value, so the filler stays valid after the parsed list is gone. Fields
  // not listed here are left as they are.
  return [song](SongUpdateField field, void* value) {
    switch (field) {
      case kSongFieldTitle:
        SetText(value, song.title);
        return;
      case kSongFieldSinger:
        SetText(value, song.singer);
        return;
      case kSongFieldAlbum:
        SetText(value, song.album);
        return;
      case kSongFieldMusicId:
        SetNumber(value, static_cast<int32_t>(song.music_id));
        return;
      case kSongFieldSingerId:
        SetNumber(value, static_cast<int32_t>(song.singer_id));
        return;
      default:
        return;
    }
  };
}

bool DecodeSongListPayload(const std::wstring& text,
                           SongItemCenter* songs,
                           SongUrlCenter* urls,
                           SongListPayload* out) {
  ParsedSongList parsed;
  if (!ParseSongListPayload(text, &parsed))
    return false;
  SongListPayload payload;
  payload.list_id = parsed.list_id;
  payload.list_name = parsed.list_name;
  payload.source = parsed.source;
  payload.operation = parsed.operation;
  for (const SongEntry& song : parsed.songs) {
    long song_id = -1;
    // A song counts as known only if the lookup succeeds and also yields an id other than -1.
    if (songs->FindSongItem(static_cast<long>(song.music_id), &song_id) &&
        song_id != -1) {
      // A known song keeps its fields; only its URLs are refreshed.
      AddSongUrlsFromPayload(song.entry, song_id, urls);
      // Ids are kept in the order of the page's list, and a known song that is listed twice gets
      // two entries.
      payload.song_ids.push_back(song_id);
      continue;
    }
    // The song has to be added first, because its new id is what the URLs are stored under.
    song_id = songs->AddSongItem(FillSongItemFromPayload(song));
    AddSongUrlsFromPayload(song.entry, song_id, urls);
    // Comes after the URLs were stored, since the end time is taken from the duration of the
    // online URL. Without such a URL the end time is not set here.
    if (SongUrlCenter::ItemPtr item = urls->FindPlayOnlineUrl(song_id, false))
      songs->UpdateSongItemIntegerValue(song_id, kSongFieldEndTime,
                                        item->Duration);
    payload.song_ids.push_back(song_id);
  }
  *out = std::move(payload);
  return true;
}

RadioChannelPtr DecodeChannelPayload(const std::wstring& text,
                                     RadioManager* radio) {
  ChannelEntry entry;
  if (!ParseChannelPayload(text, &entry))
    return nullptr;
  // A channel the manager already holds is reused and updated in place, so its other holders see
  // the new values too. A new one is only returned, not added to a list here.
  RadioChannelPtr channel = radio->FindChannelInAnyList(entry.channel_id);
  if (!channel) {
    channel =
        std::make_shared<RadioChannel>(entry.channel_id, radio->environment());
  }
  // Overwrites without checking: a member absent from the payload resets the name or picture to
  // empty and the type to 0.
  channel->ChannelName = entry.name;
  channel->ChannelType = entry.type;
  channel->PictureUrl = entry.picture_url;
  return channel;
}

SongItemCenter::SongItemFiller FillChannelSongItem(
    const ChannelSongEntry& song) {
  return [song](SongUpdateField field, void* value) {
    // The id goes into the MusicId2 field, unlike in FillSongItemFromPayload, because
    // DecodeChannelSongPayload looks channel songs up by that field.
    if (field == kSongFieldTitle)
      SetText(value, song.title);
    else if (field == kSongFieldSinger)
      SetText(value, song.singer);
    else if (field == kSongFieldMusicId2)
      SetNumber(value, song.music_id);
  };
}

// Gives the song's local id, or -1 when the text cannot be read. A song that is already known is
// returned unchanged.
long DecodeChannelSongPayload(const std::wstring& text,
                              SongItemCenter* songs,
                              SongUrlCenter* urls) {
  ChannelSongEntry entry;
  if (!ParseChannelSongPayload(text, &entry))
    return -1;
  long song_id = -1;
  if (songs->FindSongItemByMusicId2(entry.music_id, &song_id) &&
      song_id != -1) {
    return song_id;
  }
  song_id = songs->AddSongItem(FillChannelSongItem(entry));
  // The fields read from this payload include no URL, so a new song is passed to the URL center by
  // its id.
  urls->AddSongForUpdateUrlItem(song_id);
  return song_id;
}

std::wstring BuildLocalListsJson(const LocalListEntries& lists) {
  Json::Value root(Json::objectValue);
  // No lists is written as null, not as an empty array.
  root["lists"] = Json::Value();
  // The first append turns the null into an array. One list with id 3 and name Road gives
  // {"lists":[{"id":3,"name":"Road"}]}.
  for (const auto& list : lists) {
    Json::Value element(Json::objectValue);
    element["id"] = static_cast<Json::UInt>(list.first);
    element["name"] = WideToUTF8(list.second);
    root["lists"].append(element);
  }
  return Write(root);
}

// Leaves out local music, downloads and collected lists. The result is true for those as well, so
// it does not tell whether an entry was added.
bool CollectLocalListEntry(const std::shared_ptr<Playlist>& playlist,
                           LocalListEntries* lists) {
  const PlaylistType type = playlist->list_type();
  if (type != kPlaylistLocalMusic && type != kPlaylistDownloads &&
      type != kPlaylistCollected) {
    lists->emplace_back(playlist->list_id(), playlist->GetName());
  }
  return true;
}

// The session and its user are checked separately: a session without user information still
// delivers its token, next to id 0 and empty names.
std::wstring BuildUserInfoJson(const std::shared_ptr<UserSession>& session) {
  std::shared_ptr<UserInfo> user = session ? session->GetUserInfo() : nullptr;
  Json::Value root(Json::objectValue);
  root["id"] = static_cast<Json::UInt>(user ? user->GetUserId() : 0);
  root["nickname"] = user ? WideToUTF8(user->GetNickName()) : std::string();
  root["photourl"] = user ? user->GetHeadUrl() : std::string();
  root["token"] = session ? WideToUTF8(session->GetAccessToken()) : "";
  root["username"] = user ? WideToUTF8(user->GetUserName()) : std::string();
  return Write(root);
}

// For channel 7 the text is {"code":1,"id":7} and a line break. Lists use the key listId instead,
// so the two builders are not interchangeable.
std::wstring BuildChannelNotifyJson(int channel_id) {
  Json::Value root(Json::objectValue);
  root["code"] = 1;
  root["id"] = channel_id;
  return Write(root);
}

std::wstring BuildListNotifyJson(int list_id) {
  Json::Value root(Json::objectValue);
  root["code"] = 1;
  root["listId"] = list_id;
  return Write(root);
}
