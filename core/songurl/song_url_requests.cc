/*
 * Builds the two song-URL requests and turns their answers into URL items. Parse takes the body's
 * text and passes it to ParseBody, which returns early at the first thing that does not fit and so
 * leaves the URL list empty; that empty list is how a failed answer shows. The callback then
 * passes the response to the center under the link's lock, with the response's tag as the song id.
 */
#include "core/songurl/song_url_requests.h"

#include <json/json.h>
#include <stdlib.h>

#include "common/code_page_util.h"
#include "core/songurl/json_helper.h"
#include "core/songurl/song_url_center.h"
#include "network/json_answer.h"
#include "network/request_params.h"
#include "network/service_list.h"

namespace {

// Gives an empty text for a missing body and, with |need_complete|, for one whose size differs
// from the announced length. Chunked and unbounded bodies skip that comparison. Both ParseBody
// methods treat an empty text as no answer.
std::string BodyText(const HttpResponseBase& response, bool need_complete) {
  if (!response.body)
    return std::string();
  const HttpResponseBody& body = *response.body;
  if (need_complete && !response.chunked && !body.unbounded &&
      static_cast<int64_t>(body.data.size()) != response.contentLength) {
    return std::string();
  }
  return body.ToString();
}

}  // namespace

void GetQVSongUrlListRequest::GetUrl(std::string* full_url) {
  *full_url =
      ServiceList::GetInstance()->GetServiceUrl(kServiceMiniStations, 0) +
      "common/getMusic";
}

void GetQVSongUrlListRequest::GetUrlParams(Qirvo_Net::HttpParams* query) {
  AddInt64RequestParam("songId", query, musicId);
  EncodeRequestParams(query);
}

void GetFMSongUrlListRequest::GetUrl(std::string* full_url) {
  *full_url =
      ServiceList::GetInstance()->GetServiceUrl(kServiceFMPlayStream, 0) +
      "v2/musics/get.json";
}

void GetFMSongUrlListRequest::GetUrlParams(Qirvo_Net::HttpParams* query) {
  AddInt64RequestParam("MusicID", query, musicId);
  // The sign is computed over the parameters present so far, so MusicID must already be in |query|
  // and encoding must come last. A parameter added after this line would be sent unsigned.
  std::string sign = MakeRequestSign(*query, kSignKeyRadio);
  if (!sign.empty())
    query->emplace_back("sign", sign);
  EncodeRequestParams(query);
}

void GetQVSongUrlListResponse::Parse() {
  ParseBody(BodyText(*this, true));
}

void GetQVSongUrlListResponse::ParseBody(const std::string& text) {
  if (text.empty())
    return;
  Json::Value root;
  if (!ReadJsonAnswer(text, &root) || !root.isObject())
    return;
  const Json::Value& code = root["code"];
  // A code that is not a text is a failed answer, not an exception.
  if (!code.isNull() && !code.isString())
    return;
  // atoi stops at the first character that is no digit and gives 0 for an empty text, so a missing
  // code fails like "0".
  if (atoi(code.isString() ? code.asCString() : "") != 1)
    return;
  const Json::Value& data = root["data"];
  if (!data.isArray() || data.empty())
    return;
  // The index is written 0u because a plain 0 could also be taken for a null key name.
  const Json::Value& song = data[0u];
  if (!song.isObject())
    return;
  // A missing field or one of another type becomes an empty text; asString would throw on an array
  // or object.
  auto field = [&song](const char* name) {
    const Json::Value& value = song[name];
    return value.isString() ? Utf8ToWide(value.asString()) : std::wstring();
  };
  songName = field("song_name");
  singerName = field("singer_name");
  albumName = field("album_name");
  JsonHelper::ParseSongUrlLists(tag, song, &urlList);
}

void GetFMSongUrlListResponse::Parse() {
  ParseBody(BodyText(*this, false));
}

void GetFMSongUrlListResponse::ParseBody(const std::string& gbk_body) {
  if (gbk_body.empty())
    return;
  Json::Value root;
  // The conversion must come before the JSON reading: the second byte of a GBK character can equal
  // a backslash, which the reader would take for an escape.
  if (!ReadJsonAnswer(GbkToUtf8(gbk_body), &root) || !root.isObject())
    return;
  const Json::Value& code = root["Code"];
  if (!code.isNull() && !code.isNumeric())
    return;
  if ((code.isNull() ? 0 : code.asDouble()) != 200)
    return;
  const Json::Value& data = root["data"];
  if (!data.isArray() || data.empty() || !data[0u].isObject())
    return;
  JsonHelper::ParseSongUrlItem(
      data[0u]["audition_list"], tag, &urlList,
      [](const std::shared_ptr<SongUrlItem>&) { return true; });
}

void GetSongUrlListCallback::OnComplete(
    std::shared_ptr<HttpResponseBase> response) {
  // The cast is unchecked, so this callback may be attached only to requests whose response
  // derives from GetSongUrlListResponse.
  auto answer = std::static_pointer_cast<GetSongUrlListResponse>(response);
  // Held during the whole hand-over, so the center cannot be cut from the link while it is taking
  // the answer. Once it is cut, the answer is dropped.
  base::AutoLock hold(link_->lock);
  if (link_->center)
    link_->center->OnGetSongUrlListCallback(answer->tag, answer);
}
