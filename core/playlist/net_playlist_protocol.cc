/*
 * Builds the URLs and parameters of the playlist requests and reads the service's JSON answers. A
 * request holds the token and the ids, and its methods place them in the query, the post body or
 * the URL path. An answer goes from Parse() through BodyText() to ParseBody(), which reads the
 * code and calls the type's own ParseData() only on success. Where an answer lists songs,
 * ParseData() turns their online ids into local song ids through the resolver, adding songs it
 * does not find, so parsing can create songs.
 */
#include "core/playlist/net_playlist_protocol.h"

#include <json/json.h>

#include "common/code_page_util.h"
#include "common/log_output.h"
#include "core/playlist/service_json.h"
#include "core/songurl/json_helper.h"
#include "network/request_params.h"
#include "network/service_list.h"

namespace {

const qirvo::LogPosition kNoListSongUrl = {2, L"PlaylistProtocol", 1};
const qirvo::LogPosition kNoFavouriteSongUrl = {2, L"PlaylistProtocol", 2};

// Callers append their path without a separator, so the address has to bring its own trailing
// slash.
std::string BaseUrl(int kind) {
  return ServiceList::GetInstance()->GetServiceUrl(kind, 0);
}

// The whole body, or nothing when the transfer delivered less than it
// announced (a cut answer is no answer).
std::string BodyText(const HttpResponseBase& response) {
  if (!response.body)
    return std::string();
  const HttpResponseBody& body = *response.body;
  // Only a body with an announced length can be checked: 480 bytes of an announced 500 give an
  // empty text, which ParseBody() ignores. Chunked and unbounded bodies are taken as they came.
  if (!response.chunked && !body.unbounded &&
      static_cast<int64_t>(body.data.size()) != response.contentLength)
    return std::string();
  return body.ToString();
}

}  // namespace

// {12, 34} becomes "[12,34]". An empty list gives an empty text, not "[]", and AppendTokenAndIds()
// then leaves the parameter out.
std::string MakeMessageIdList(const std::vector<long>& ids) {
  if (ids.empty())
    return std::string();
  std::string text = "[";
  for (size_t i = 0; i < ids.size(); ++i) {
    if (i)
      text += ",";
    text += std::to_string(ids[i]);
  }
  return text + "]";
}

// {12, 34} becomes "12_34", the form the favourites URLs take in their path.
std::string JoinSongIds(const std::vector<long>& ids) {
  std::string text;
  for (size_t i = 0; i < ids.size(); ++i) {
    if (i)
      text += "_";
    text += std::to_string(ids[i]);
  }
  return text;
}

HttpRequestWithAccessToken::HttpRequestWithAccessToken(
    const std::wstring& access_token)
    : accessToken(access_token) {
  method = 0;
  flags = 0;
  connectTimeout = 30;
  timeout = 0;
}

std::string HttpRequestWithAccessToken::TokenText() const {
  return WideToAnsi(accessToken);
}

// Empty values are left out altogether. The encoding comes last because it is handed the whole
// list, including pairs that were already in it; calling this twice on one list would encode the
// first pairs again.
void HttpRequestWithAccessToken::AppendTokenAndIds(
    const std::string& msg_ids,
    Qirvo_Net::HttpParams* pairs) const {
  const std::string token = TokenText();
  if (!token.empty())
    pairs->emplace_back("access_token", token);
  if (!msg_ids.empty())
    pairs->emplace_back("msg_ids", msg_ids);
  EncodeRequestParams(pairs);
}

void GetCollectedPlaylistRequest::GetUrl(std::string* full_url) {
  *full_url = BaseUrl(kServiceCollectedPlaylists) + "collect/get_msg_ids";
}

void GetCollectedPlaylistRequest::GetUrlParams(Qirvo_Net::HttpParams* query) {
  AppendTokenAndIds(std::string(), query);
}

void GetCollectedPlaylistDetailRequest::GetUrl(std::string* full_url) {
  *full_url = BaseUrl(kServiceCollectedPlaylists) + "share/user_timeline";
}

// The pairs are already encoded when they are joined, so the "=" and "&" added here remain the
// only separators. The result has the form "access_token=...&msg_ids=...".
void GetCollectedPlaylistDetailRequest::GetPostData(
    std::shared_ptr<Qirvo_Net::HttpData>* post_data) {
  Qirvo_Net::HttpParams pairs;
  AppendTokenAndIds(msgIds, &pairs);
  std::string text;
  for (const auto& pair : pairs) {
    if (!text.empty())
      text += "&";
    text += pair.first + "=" + pair.second;
  }
  std::shared_ptr<Qirvo_Net::HttpPostData> data =
      Qirvo_Net::CreateHttpPostData();
  data->SetBody(text, 0);
  *post_data = data;
}

void DeleteCollectedPlaylistRequest::GetUrl(std::string* full_url) {
  *full_url = BaseUrl(kServiceCollectedPlaylists) + "collect/cancel_msg";
}

void DeleteCollectedPlaylistRequest::GetUrlParams(
    Qirvo_Net::HttpParams* query) {
  AppendTokenAndIds(msgIds, query);
}

void CollectPlaylistRequest::GetUrl(std::string* full_url) {
  *full_url = BaseUrl(kServiceCollectedPlaylists) + "collect/add_msg";
}

void CollectPlaylistRequest::GetUrlParams(Qirvo_Net::HttpParams* query) {
  AppendTokenAndIds(msgIds, query);
}

// The favourites requests carry the token as a path segment, not as a parameter; creating and
// destroying add the joined song ids as one more segment.
void LoadFavouriteSongRequest::GetUrl(std::string* full_url) {
  *full_url =
      BaseUrl(kServiceFavoriteSongs) + "favorites/song_ids/" + TokenText();
}

void AddFavouriteSongRequest::GetUrl(std::string* full_url) {
  *full_url = BaseUrl(kServiceFavoriteSongs) + "favorites/create/" +
              TokenText() + "/" + JoinSongIds(songIds);
}

void DeleteFavouriteSongRequest::GetUrl(std::string* full_url) {
  *full_url = BaseUrl(kServiceFavoriteSongs) + "favorites/destroy/" +
              TokenText() + "/" + JoinSongIds(songIds);
}

void PlaylistServiceResponse::Parse() {
  ParseBody(BodyText(*this));
}

// An empty or unreadable text returns before errorCode is touched, leaving the value the response
// was constructed with.
void PlaylistServiceResponse::ParseBody(const std::string& text) {
  if (text.empty())
    return;
  Json::Value root;
  if (!service_json::Parse(text, &root))
    return;
  // The fallback 0 makes an answer without a code count as failed, since only 1 is success.
  errorCode = service_json::ToInt32(service_json::Member(root, "code"), 0);
  errorText = service_json::ToText(service_json::Member(root, "msg"));
  // Failed answers carry nothing the receivers use; reading their songs
  // would only make songs nobody lists.
  if (errorCode != 1)
    return;
  ParseData(root);
}

void GetCollectedPlaylistResponse::ParseData(const Json::Value& root) {
  const Json::Value& data = service_json::Member(root, "data");
  for (unsigned i = 0; i < service_json::Size(data); ++i) {
    const Json::Value& entry = service_json::Element(data, i);
    const int64_t msg_id =
        service_json::ToInt64OrZero(service_json::Member(entry, "msg_id"));
    const int64_t stamp =
        service_json::ToInt64OrZero(service_json::Member(entry, "timestamp"));
    // Keyed by timestamp, so of two entries with the same stamp the later one remains. The id is
    // narrowed to 32 bits.
    msgIds[stamp] = static_cast<int32_t>(msg_id);
  }
}

void GetCollectedPlaylistDetailResponse::ParseData(const Json::Value& root) {
  // Without a resolver no song can be given a local id, so |details| stays empty although
  // errorCode is already 1.
  if (!resolver)
    return;
  const Json::Value& data = service_json::Member(root, "data");
  for (unsigned i = 0; i < service_json::Size(data); ++i) {
    const Json::Value& entry = service_json::Element(data, i);
    auto detail = std::make_shared<CollectedPlaylistDetail>();
    detail->msgId = static_cast<int32_t>(
        JsonHelper::ToInt64(service_json::Member(entry, "id")));
    detail->name =
        service_json::ToText(service_json::Member(entry, "songlistname"));
    const int64_t type =
        JsonHelper::ToInt64(service_json::Member(entry, "type"));
    // For these types the single "song" is taken first and so precedes whatever "songlist" holds.
    // An entry without songs is still added to |details|.
    if (type == 1 || type == 2)
      TakeSong(service_json::Member(entry, "song"), detail.get());
    const Json::Value& songs = service_json::Member(entry, "songlist");
    for (unsigned j = 0; j < service_json::Size(songs); ++j)
      TakeSong(service_json::Element(songs, j), detail.get());
    details.push_back(detail);
  }
}

// Appends one song to |detail| under its local id. A negative result from FindByMusicId() means
// the song is not known yet; only then are title and singer read and the song added. Repeats are
// kept, so a song listed twice appears twice. ParseData() has already made sure that |resolver| is
// set.
void GetCollectedPlaylistDetailResponse::TakeSong(
    const Json::Value& song,
    CollectedPlaylistDetail* detail) {
  const long music_id = static_cast<int32_t>(
      JsonHelper::ToInt64(service_json::Member(song, "song_id")));
  long song_id = resolver->FindByMusicId(music_id);
  if (song_id < 0) {
    OnlineSongResolver::NewSong fields;
    fields.music_id = music_id;
    fields.title =
        service_json::ToText(service_json::Member(song, "song_name"));
    fields.singer =
        service_json::ToText(service_json::Member(song, "singer_name"));
    fields.singer_id = static_cast<int32_t>(
        JsonHelper::ToInt64(service_json::Member(song, "singer_id")));
    song_id = resolver->AddSong(fields);
  }
  detail->songIds.push_back(song_id);
  // Only logs: a song without a play address stays in the list.
  if (!resolver->HasPlayOnlineUrl(song_id)) {
    qirvo::WriteLog(kNoListSongUrl,
                    L"[加载云歌单]歌曲[%ld]没有合适的URLLIST信息！！", song_id);
  }
}

void LoadFavouriteSongResponse::ParseData(const Json::Value& root) {
  if (!resolver)
    return;
  const Json::Value& ids =
      service_json::Member(service_json::Member(root, "data"), "song_ids");
  // An upper bound, as skipped entries leave the list shorter: [5, 0, 7] reserves three places and
  // fills two.
  songIds.reserve(service_json::Size(ids));
  for (unsigned i = 0; i < service_json::Size(ids); ++i) {
    // Anything but an unsigned 32-bit number is no online id; 0 neither.
    const uint32_t music_id =
        service_json::ToUInt32(service_json::Element(ids, i), 0);
    if (music_id == 0)
      continue;
    long song_id = resolver->FindByMusicId(static_cast<long>(music_id));
    if (song_id < 0) {
      // Only ids are read from this answer, so a new song starts without title or singer.
      OnlineSongResolver::NewSong fields;
      fields.music_id = static_cast<long>(music_id);
      song_id = resolver->AddSong(fields);
      // Checked just for songs added here, unlike TakeSong(), which checks known ones too. The
      // song is listed either way.
      if (!resolver->HasPlayOnlineUrl(song_id)) {
        qirvo::WriteLog(kNoFavouriteSongUrl,
                        L"[加载红心歌单]歌曲[%ld]没有合适的URLLIST信息！！",
                        song_id);
      }
    }
    songIds.push_back(song_id);
  }
}
