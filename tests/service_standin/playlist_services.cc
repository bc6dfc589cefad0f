/*
 * Answers the playlist requests from in-memory accounts and shares, keyed by access token and
 * message id. A single handler serves the registered paths: it takes the state's lock, and
 * State::Answer picks the branch by path and returns JSON. The public methods change or read the
 * same state under the same lock, so a test can alter the server's side between requests.
 * Collected entries hold just a message id, and the share behind it is looked up when a timeline
 * is asked for.
 */
#include "service_standin/playlist_services.h"
#include "service_standin/standin_json.h"

#include <stdlib.h>
#include <string.h>

#include <algorithm>
#include <map>
#include <mutex>
#include <utility>

#include <json/json.h>

namespace service_standin {

namespace {

const char kGetMsgIds[] = "/collect/get_msg_ids";
const char kTimeline[] = "/share/user_timeline";
const char kCancelMsg[] = "/collect/cancel_msg";
const char kAddMsg[] = "/collect/add_msg";
const char kSongIds[] = "/favorites/song_ids/";
const char kCreate[] = "/favorites/create/";
const char kDestroy[] = "/favorites/destroy/";

// Failures are told by the code in this body; the HTTP status is left untouched.
std::string Result(int code, const std::string& message) {
  Json::Value root(Json::objectValue);
  root["code"] = code;
  root["msg"] = message;
  return WriteJson(root);
}

// "[12,7]" into 12 and 7; nothing for anything malformed.
std::vector<int64_t> ParseMsgIds(const std::string& text) {
  std::vector<int64_t> ids;
  // "[]" passes this check but yields an empty list, so callers cannot tell it from malformed
  // text.
  if (text.size() < 2 || text.front() != '[' || text.back() != ']')
    return ids;
  std::string inner = text.substr(1, text.size() - 2);
  size_t start = 0;
  while (start < inner.size()) {
    size_t comma = inner.find(',', start);
    if (comma == std::string::npos)
      comma = inner.size();
    // A piece that is not a number becomes id 0 rather than being dropped.
    ids.push_back(atoll(inner.substr(start, comma - start).c_str()));
    start = comma + 1;
  }
  return ids;
}

// Splits "7_8" into 7 and 8. An underscore at the end adds nothing, but two in a row give an id 0
// between them.
std::vector<int64_t> ParseJoinedIds(const std::string& text) {
  std::vector<int64_t> ids;
  size_t start = 0;
  while (start < text.size()) {
    size_t bar = text.find('_', start);
    if (bar == std::string::npos)
      bar = text.size();
    ids.push_back(atoll(text.substr(start, bar - start).c_str()));
    start = bar + 1;
  }
  return ids;
}

Json::Value SongJson(const ShareSong& song) {
  Json::Value value(Json::objectValue);
  value["song_id"] = static_cast<Json::Int64>(song.song_id);
  value["song_name"] = song.name;
  value["singer_name"] = song.singer;
  value["singer_id"] = static_cast<Json::Int64>(song.singer_id);
  return value;
}

}  // namespace

// The methods here take no lock themselves: the handler and the public methods hold |lock| around
// them, and taking it again would deadlock.
struct PlaylistServices::State {
  struct Account {
    std::vector<int64_t> favourites;
    // Time stamp to message id.
    std::map<int64_t, int64_t> collected;
    // Stands in for real time when a request collects a playlist; it is raised before use, so the
    // first one is stamped 1001.
    int64_t clock = 1000;
  };

  // The pointer leads into |accounts| and is good only while the lock is held.
  Account* Find(const std::string& token) {
    auto found = accounts.find(token);
    return found == accounts.end() ? nullptr : &found->second;
  }

  std::string Answer(const RecordedRequest& record);
  std::string AnswerFavourites(const std::string& path);
  std::string AnswerTimeline(const RecordedRequest& record);

  std::mutex lock;
  std::map<std::string, Account> accounts;
  std::map<int64_t, Share> shares;
};

std::string PlaylistServices::State::Answer(const RecordedRequest& record) {
  const std::string& path = record.path;
  // These two branches come before the token check because their token is not a query parameter:
  // the timeline has it in the body and the favourites in the path.
  if (path == kTimeline)
    return AnswerTimeline(record);
  if (path.compare(0, strlen("/favorites/"), "/favorites/") == 0)
    return AnswerFavourites(path);
  Account* account = Find(Param(record.params, "access_token"));
  if (!account)
    return Result(0, "invalid token");
  if (path == kGetMsgIds) {
    Json::Value root(Json::objectValue);
    root["code"] = 1;
    root["msg"] = "ok";
    root["data"] = Json::Value(Json::arrayValue);
    // The map is ordered by time stamp, so the list runs from the oldest collected playlist to the
    // newest.
    for (const auto& entry : account->collected) {
      Json::Value item(Json::objectValue);
      item["msg_id"] = static_cast<Json::Int64>(entry.second);
      item["timestamp"] = static_cast<Json::Int64>(entry.first);
      root["data"].append(item);
    }
    return WriteJson(root);
  }
  const std::vector<int64_t> ids = ParseMsgIds(Param(record.params, "msg_ids"));
  if (ids.empty())
    return Result(0, "no msg_ids");
  if (path == kAddMsg) {
    // The ids are checked in a pass of their own, so one unknown share refuses the request without
    // collecting any of the others.
    for (int64_t id : ids) {
      if (!shares.count(id))
        return Result(0, "no such share");
    }
    // Each id gets its own time stamp, as the map holds one message per stamp: adding [12,7] to a
    // new account stores 1001 for 12 and 1002 for 7.
    for (int64_t id : ids)
      account->collected[++account->clock] = id;
    return Result(1, "ok");
  }
  // kCancelMsg
  for (int64_t id : ids) {
    // The map is keyed by time, so a message has to be searched by value. The scan goes on after a
    // hit because the same message may have been collected more than once; erase returns the next
    // valid iterator.
    for (auto it = account->collected.begin();
         it != account->collected.end();) {
      it = it->second == id ? account->collected.erase(it) : std::next(it);
    }
  }
  return Result(1, "ok");
}

std::string PlaylistServices::State::AnswerFavourites(const std::string& path) {
  // "/favorites/<what>/<token>[/<ids>]"
  const bool load = path.compare(0, strlen(kSongIds), kSongIds) == 0;
  const bool create = path.compare(0, strlen(kCreate), kCreate) == 0;
  const bool destroy = path.compare(0, strlen(kDestroy), kDestroy) == 0;
  if (!load && !create && !destroy)
    return Result(0, "unknown");
  // In "/favorites/create/T1/7_8" the search from index 11 finds the slash at 17, so the token
  // starts at 18, the next slash is at 20 and the ids follow it. One of the three prefixes has
  // matched, so the first slash is sure to exist.
  const size_t token_at = path.find('/', strlen("/favorites/")) + 1;
  const size_t slash = path.find('/', token_at);
  const std::string token =
      path.substr(token_at, slash == std::string::npos ? std::string::npos
                                                       : slash - token_at);
  Account* account = Find(token);
  if (!account)
    return Result(0, "invalid token");
  if (load) {
    Json::Value root(Json::objectValue);
    root["code"] = 1;
    root["msg"] = "ok";
    root["data"]["song_ids"] = Json::Value(Json::arrayValue);
    for (int64_t id : account->favourites)
      root["data"]["song_ids"].append(static_cast<Json::UInt64>(id));
    return WriteJson(root);
  }
  // Loading needs no ids and has returned already; the other two do.
  if (slash == std::string::npos)
    return Result(0, "no ids");
  const std::vector<int64_t> ids = ParseJoinedIds(path.substr(slash + 1));
  // Creating an id already present or destroying an absent one changes nothing and still counts as
  // success, so a client may repeat a request. New ids go to the end.
  for (int64_t id : ids) {
    auto found =
        std::find(account->favourites.begin(), account->favourites.end(), id);
    if (create && found == account->favourites.end())
      account->favourites.push_back(id);
    if (destroy && found != account->favourites.end())
      account->favourites.erase(found);
  }
  return Result(1, "ok");
}

std::string PlaylistServices::State::AnswerTimeline(
    const RecordedRequest& record) {
  // A form "access_token=T&msg_ids=[..]", not escaped.
  QueryParams form;
  size_t start = 0;
  const std::string& body = record.body;
  while (start < body.size()) {
    size_t amp = body.find('&', start);
    if (amp == std::string::npos)
      amp = body.size();
    const std::string pair = body.substr(start, amp - start);
    // Only the first "=" splits, so a value may contain more of them; a piece without one is
    // skipped.
    const size_t equals = pair.find('=');
    if (equals != std::string::npos)
      form.emplace_back(pair.substr(0, equals), pair.substr(equals + 1));
    start = amp + 1;
  }
  if (!Find(Param(form, "access_token")))
    return Result(0, "invalid token");
  Json::Value root(Json::objectValue);
  root["code"] = 1;
  root["msg"] = "ok";
  root["data"] = Json::Value(Json::arrayValue);
  // The answer follows the order of the ids asked for. Ids without a share are left out without an
  // error, so it can be shorter than the request.
  for (int64_t id : ParseMsgIds(Param(form, "msg_ids"))) {
    auto found = shares.find(id);
    if (found == shares.end())
      continue;
    const Share& share = found->second;
    Json::Value item(Json::objectValue);
    item["id"] = static_cast<Json::Int64>(share.msg_id);
    item["songlistname"] = share.name;
    item["type"] = share.type;
    item["song"] = SongJson(share.song);
    item["songlist"] = Json::Value(Json::arrayValue);
    for (const ShareSong& song : share.songlist)
      item["songlist"].append(SongJson(song));
    root["data"].append(item);
  }
  return WriteJson(root);
}

PlaylistServices::PlaylistServices(ServiceStandin* standin)
    : state_(std::make_shared<State>()) {
  // The lambda captures this copy and not |this|, so requests can still be answered after the
  // PlaylistServices object is gone.
  std::shared_ptr<State> state = state_;
  PathHandler handler = [state](RecordedRequest* record, int* status,
                                std::string* body, std::string* content_type) {
    std::lock_guard<std::mutex> hold(state->lock);
    *body = state->Answer(*record);
  };
  for (const char* path : {kGetMsgIds, kTimeline, kCancelMsg, kAddMsg})
    standin->AddPathHandler(path, handler);
  standin->AddPathPrefixHandler("/favorites/", handler);
}

PlaylistServices::~PlaylistServices() = default;

void PlaylistServices::AddAccount(const std::string& token) {
  std::lock_guard<std::mutex> hold(state_->lock);
  // The lookup itself creates the account; one that exists keeps its songs and playlists.
  state_->accounts[token];
}

void PlaylistServices::SetFavourites(const std::string& token,
                                     std::vector<int64_t> ids) {
  std::lock_guard<std::mutex> hold(state_->lock);
  // Replaces the whole list, creating the account when needed, and leaves the collected playlists
  // alone.
  state_->accounts[token].favourites = std::move(ids);
}

std::vector<int64_t> PlaylistServices::Favourites(const std::string& token) {
  std::lock_guard<std::mutex> hold(state_->lock);
  return state_->accounts[token].favourites;
}

void PlaylistServices::AddShare(const Share& share) {
  std::lock_guard<std::mutex> hold(state_->lock);
  // A share with a known id replaces the old one, and accounts that collected it see the new
  // content.
  state_->shares[share.msg_id] = share;
}

void PlaylistServices::Collect(const std::string& token,
                               int64_t msg_id,
                               int64_t timestamp) {
  std::lock_guard<std::mutex> hold(state_->lock);
  // The message need not have a share yet, unlike in a request. A second message at the same stamp
  // replaces the first.
  state_->accounts[token].collected[timestamp] = msg_id;
}

std::vector<int64_t> PlaylistServices::Collected(const std::string& token) {
  std::lock_guard<std::mutex> hold(state_->lock);
  std::vector<int64_t> ids;
  for (const auto& entry : state_->accounts[token].collected)
    ids.push_back(entry.second);
  return ids;
}

}  // namespace service_standin
