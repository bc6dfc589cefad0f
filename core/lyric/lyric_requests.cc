/*
 * Builds the addresses and parameters of the lyric search and download, and turns the search
 * answer into a list of hits. A hit's id, title and artist later feed the download request, which
 * computes its code from them, so they have to arrive there unchanged. The callbacks only restore
 * the concrete response type and pass the response on.
 */
#include "core/lyric/lyric_requests.h"

#include <stdio.h>

#include "base/string_number_conversions.h"
#include "common/code_page_util.h"
#include "common/xml_node.h"
#include "network/request_params.h"
#include "network/response_text.h"
#include "network/service_list.h"

const char kLyricDownloadUrl[] = "http://search.qirvo.net/down";

namespace {

// The text as the 16-bit units the code is defined over.
std::vector<uint32_t> Utf16Units(const std::wstring& text) {
  std::vector<uint32_t> units;
  for (wchar_t c : text) {
    const uint32_t value = static_cast<uint32_t>(c);
    // Where wchar_t is wider than 16 bits, one element can hold a character beyond U+FFFF.
    // Splitting it keeps the code the same for either width: U+1F600 becomes D83D DE00.
    if (value > 0xFFFF && value <= 0x10FFFF) {
      units.push_back(0xD800 + ((value - 0x10000) >> 10));
      units.push_back(0xDC00 + ((value - 0x10000) & 0x3FF));
    } else {
      units.push_back(value & 0xFFFF);
    }
  }
  return units;
}

std::wstring Attribute(const XmlNode& node, const wchar_t* name) {
  // A null pointer must not reach the std::wstring constructor, so a missing attribute becomes an
  // empty string.
  const wchar_t* value = node.GetAttribute(name);
  return value ? value : std::wstring();
}

// A decimal attribute; 0 when missing, the digits read so far otherwise.
int64_t NumberAttribute(const XmlNode& node, const wchar_t* name) {
  const std::wstring text = Attribute(node, name);
  int64_t value = 0;
  base::StringToInt64Range16(text.begin(), text.end(), &value);
  return value;
}

}  // namespace

// Three sums seed the mixing rounds: c1 runs forward over the title, c2 continues from c1 backward
// over the artist, and c3 joins both with the id. All arithmetic relies on 32-bit unsigned
// wrap-around, so the types must not be widened. With title and artist both empty no round runs,
// and id 5 gives "0000000500000000".
std::string MakeLyricDownloadCode(const std::wstring& title,
                                  const std::wstring& artist,
                                  uint32_t lyric_id) {
  const std::vector<uint32_t> t = Utf16Units(title);
  const std::vector<uint32_t> a = Utf16Units(artist);
  uint32_t c1 = 0;
  for (size_t i = 0; i < t.size(); ++i)
    c1 = (c1 + t[i]) ^ static_cast<uint32_t>(i);
  uint32_t c2 = c1;
  // Compares before decrementing, so index 0 is still visited and an empty artist skips the loop.
  for (size_t j = a.size(); j-- > 0;)
    c2 = (c2 + a[j]) ^ static_cast<uint32_t>(j);
  const uint32_t k = lyric_id;
  const uint32_t c3 = ~((c2 + c1) ^ k);
  uint32_t y = 0;
  uint32_t z = k;
  uint32_t sum = 0;
  for (size_t round = 0; round < t.size() + a.size(); ++round) {
    sum += 0x9E3779B9u;
    z += ((y >> 5) + c2) ^ ((y << 4) + c1) ^ (y + sum);
    // Uses the |z| just updated in this round, so the two lines cannot be swapped.
    y += ((z >> 5) + c3) ^ ((z << 4) + k) ^ (z + sum);
  }
  // Sixteen digits and the terminating null.
  char code[17];
  snprintf(code, sizeof(code), "%08x%08x", z, y);
  return code;
}

void LyricSearchRequest::GetUrl(std::string* full_url) {
  *full_url = ServiceList::GetInstance()->GetServiceUrl(kServiceSongSearch, 0) +
              "lrc/search.do";
}

void LyricSearchRequest::GetUrlParams(Qirvo_Net::HttpParams* query) {
  AddRequestParam(title, "title", query);
  AddRequestParam(artist, "artist", query);
  query->emplace_back("trc", trc ? "1" : "0");
  AddInt64RequestParam("duration", query, duration);
  if (song_id != 0)
    AddInt64RequestParam("song_id", query, song_id);
  if (singer_id != 0)
    AddInt64RequestParam("singer_id", query, singer_id);
  // The sign is computed from the query as it stands here, so a parameter it should cover must be
  // added above. Encoding comes last, which means the sign is made from the unencoded values.
  const std::string sign = MakeRequestSign(*query, kSignKeyLyric);
  if (!sign.empty())
    query->emplace_back("sign", sign);
  EncodeRequestParams(query);
}

void LyricSearchResponse::Parse() {
  ParseBody(SuccessfulBodyText(*this));
}

void LyricSearchResponse::ParseBody(const std::string& utf8) {
  // Leaves |items| as it was; hits are appended, never replaced.
  if (utf8.empty())
    return;
  const std::wstring text = Utf8ToWide(utf8);
  XmlNode list = XmlNode::ParseString(text.c_str(), L"lrc_list");
  if (list.IsEmpty() || !list.GetName())
    return;
  for (int i = 0; i < list.ChildCount(); ++i) {
    XmlNode hit = list.GetChildNodeAt(i);
    if (!hit.GetName())
      continue;
    LyricSearchItem item;
    // An id above the signed range survives the narrowing, because the download casts it back:
    // 3000000000 is held as -1294967296 and sent as 3000000000 again.
    item.id = static_cast<int32_t>(NumberAttribute(hit, L"lrcID"));
    item.title = Attribute(hit, L"title");
    item.artist = Attribute(hit, L"artist");
    item.trc = NumberAttribute(hit, L"trc") != 0;
    items.push_back(item);
  }
}

void LyricDownloadRequest::GetUrl(std::string* full_url) {
  *full_url = kLyricDownloadUrl;
}

void LyricDownloadRequest::GetUrlParams(Qirvo_Net::HttpParams* query) {
  // Plain ASCII: no conversion.
  query->emplace_back("lrcid",
                      base::UintToString(static_cast<uint32_t>(item.id)));
  query->emplace_back("code",
                      MakeLyricDownloadCode(item.title, item.artist,
                                            static_cast<uint32_t>(item.id)));
}

std::string LyricDownloadResponse::Text() const {
  return SuccessfulBodyText(*this);
}

void LyricSearchCallback::OnComplete(
    std::shared_ptr<HttpResponseBase> response) {
  // The cast is not checked at run time, so this callback may only be used for a request answered
  // with a LyricSearchResponse.
  receiver_(std::static_pointer_cast<LyricSearchResponse>(response));
}

void LyricDownloadCallback::OnComplete(
    std::shared_ptr<HttpResponseBase> response) {
  // Likewise unchecked: the response has to be a LyricDownloadResponse.
  receiver_(std::static_pointer_cast<LyricDownloadResponse>(response));
}
