// The playlist service's seven requests: the user's collected playlists
// (kind 9: message ids, details, cancel, collect) and favourite songs
// (kind 10: load, add, delete), and their answers. None carries the client
// fields or a signature; the access token names the account. Success is a
// "code" of 1.
//
// Responses are made by the sender with the login they belong to, which
// never comes from the answer; the receiver drops results of an earlier
// login. Answers that name songs make or find them through the resolver
// the sender sets, on the transfer's worker thread.

#ifndef CORE_PLAYLIST_NET_PLAYLIST_PROTOCOL_H_
#define CORE_PLAYLIST_NET_PLAYLIST_PROTOCOL_H_

#include <stdint.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "core/playlist/online_song_resolver.h"
#include "network/http_request_base.h"
#include "network/http_response_base.h"

namespace Json {
class Value;
}  // namespace Json

// "[12,7]" for 12 and 7; empty (not "[]") for none.
std::string MakeMessageIdList(const std::vector<long>& ids);
// "5_6_9" for 5, 6 and 9.
std::string JoinSongIds(const std::vector<long>& ids);

class HttpRequestWithAccessToken : public HttpRequestBase {
 public:
  explicit HttpRequestWithAccessToken(const std::wstring& access_token);

  std::wstring accessToken;

 protected:
  // The token as the paths and queries carry it.
  std::string TokenText() const;
  // "access_token" and "msg_ids", each when not empty, re-encoded.
  void AppendTokenAndIds(const std::string& msg_ids,
                         Qirvo_Net::HttpParams* pairs) const;
};

class GetCollectedPlaylistRequest : public HttpRequestWithAccessToken {
 public:
  using HttpRequestWithAccessToken::HttpRequestWithAccessToken;
  void GetUrl(std::string* full_url) override;
  void GetUrlParams(Qirvo_Net::HttpParams* query) override;
};

class GetCollectedPlaylistDetailRequest : public HttpRequestWithAccessToken {
 public:
  using HttpRequestWithAccessToken::HttpRequestWithAccessToken;
  void GetUrl(std::string* full_url) override;
  // A form text "access_token=..&msg_ids=[..]", not escaped.
  void GetPostData(std::shared_ptr<Qirvo_Net::HttpData>* post_data) override;

  std::string msgIds;
};

class DeleteCollectedPlaylistRequest : public HttpRequestWithAccessToken {
 public:
  using HttpRequestWithAccessToken::HttpRequestWithAccessToken;
  void GetUrl(std::string* full_url) override;
  void GetUrlParams(Qirvo_Net::HttpParams* query) override;

  std::string msgIds;
};

class CollectPlaylistRequest : public HttpRequestWithAccessToken {
 public:
  using HttpRequestWithAccessToken::HttpRequestWithAccessToken;
  void GetUrl(std::string* full_url) override;
  void GetUrlParams(Qirvo_Net::HttpParams* query) override;

  std::string msgIds;
};

class LoadFavouriteSongRequest : public HttpRequestWithAccessToken {
 public:
  using HttpRequestWithAccessToken::HttpRequestWithAccessToken;
  void GetUrl(std::string* full_url) override;
};

class AddFavouriteSongRequest : public HttpRequestWithAccessToken {
 public:
  using HttpRequestWithAccessToken::HttpRequestWithAccessToken;
  void GetUrl(std::string* full_url) override;

  std::vector<long> songIds;
};

class DeleteFavouriteSongRequest : public HttpRequestWithAccessToken {
 public:
  using HttpRequestWithAccessToken::HttpRequestWithAccessToken;
  void GetUrl(std::string* full_url) override;

  std::vector<long> songIds;
};

// The playlist answers' common reading: "code" and "msg" of a JSON object.
class PlaylistServiceResponse : public HttpResponseWithUserId {
 public:
  using HttpResponseWithUserId::HttpResponseWithUserId;

  void Parse() override;
  // The body's reading, apart from the transfer (tested and fuzzed alone).
  // An empty body or one that is not JSON changes nothing.
  void ParseBody(const std::string& text);

 protected:
  virtual void ParseData(const Json::Value& root) {}
};

class GetCollectedPlaylistResponse : public PlaylistServiceResponse {
 public:
  using PlaylistServiceResponse::PlaylistServiceResponse;

  // Collection time stamp to message id, oldest first; a repeated stamp
  // keeps the later element.
  std::map<int64_t, long> msgIds;

 protected:
  void ParseData(const Json::Value& root) override;
};

struct CollectedPlaylistDetail {
  int32_t msgId = -1;
  std::wstring name;
  // Local song ids in answer order, repeats kept.
  std::vector<long> songIds;
};
typedef std::shared_ptr<CollectedPlaylistDetail> CollectedPlaylistDetailPtr;

class GetCollectedPlaylistDetailResponse : public PlaylistServiceResponse {
 public:
  using PlaylistServiceResponse::PlaylistServiceResponse;

  // Set by the sender: the ids a collect asked for; empty for the fetch
  // after a login.
  std::vector<long> requestedIds;
  std::shared_ptr<OnlineSongResolver> resolver;
  std::vector<CollectedPlaylistDetailPtr> details;

 protected:
  void ParseData(const Json::Value& root) override;

 private:
  void TakeSong(const Json::Value& song, CollectedPlaylistDetail* detail);
};

class DeleteCollectedPlaylistResponse : public PlaylistServiceResponse {
 public:
  using PlaylistServiceResponse::PlaylistServiceResponse;
  std::vector<long> msgIds;
};

class CollectPlaylistResponse : public PlaylistServiceResponse {
 public:
  using PlaylistServiceResponse::PlaylistServiceResponse;
  std::vector<long> msgIds;
};

class LoadFavouriteSongResponse : public PlaylistServiceResponse {
 public:
  using PlaylistServiceResponse::PlaylistServiceResponse;

  // Set by the sender: a resynchronisation rather than the first load.
  bool sync = false;
  std::shared_ptr<OnlineSongResolver> resolver;
  // Local song ids in answer order.
  std::vector<long> songIds;

 protected:
  void ParseData(const Json::Value& root) override;
};

class AddFavouriteSongResponse : public PlaylistServiceResponse {
 public:
  using PlaylistServiceResponse::PlaylistServiceResponse;
  std::vector<long> songIds;
};

class DeleteFavouriteSongResponse : public PlaylistServiceResponse {
 public:
  using PlaylistServiceResponse::PlaylistServiceResponse;
  std::vector<long> songIds;
};

#endif  // CORE_PLAYLIST_NET_PLAYLIST_PROTOCOL_H_
