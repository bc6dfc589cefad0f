/*
 * Builds the picture search and picture download requests and reads their answers, with
 * PhotoSearchItem as the link between them. Search parameters are collected, signed and then
 * encoded, and the XML answer is parsed into a server name and a list of items. An item handed to
 * a download request is decrypted into a file name and joined to that request's base URL.
 */
#include "core/photo/photo_requests.h"

#include <stdio.h>
#include <stdlib.h>

#include "base/string_number_conversions.h"
#include "common/code_page_util.h"
#include "common/xml_node.h"
#include "network/request_params.h"
#include "network/response_text.h"
#include "network/service_list.h"

namespace {

// The cast keeps the bit pattern, so the cipher works on unsigned words whose overflow wraps
// modulo 2^32.
uint32_t Hex(const std::wstring& text) {
  const std::string narrow = WideToAnsi(text);
  int32 value = 0;
  base::HexStringToInt(narrow, &value);
  return static_cast<uint32_t>(value);
}

// An absent attribute reads as an empty string, because building a std::wstring from a null
// pointer is undefined.
std::wstring PhotoAttribute(const XmlNode& node, const wchar_t* name) {
  const wchar_t* value = node.GetAttribute(name);
  return value ? value : std::wstring();
}

}  // namespace

std::string MakePhotoDownloadPath(const PhotoSearchItem& item) {
  uint32_t h0 = Hex(item.uid0);
  uint32_t h1 = Hex(item.uid1);
  const uint32_t key = Hex(item.uid2);
  // Sixteen times the step 0x9E3779B9, cut to 32 bits: decryption starts from the sum where
  // encryption ended and brings it to 0 after the last round.
  uint32_t sum = 0xE3779B90u;
  for (int round = 0; round < 16; ++round) {
    // h1 is undone before h0, the reverse of encryption, and the one key word serves in all four
    // key positions.
    h1 -= ((h0 << 4) + key) ^ ((h0 >> 5) + key) ^ (sum + h0);
    h0 -= ((h1 << 4) + key) ^ ((h1 >> 5) + key) ^ (sum + h1);
    sum -= 0x9E3779B9u;
  }
  // Sixteen digits and the terminator; zero padding fixes the width, so 0x1a2b and 0xff give
  // 00001a2b000000ff.
  char numbers[17];
  snprintf(numbers, sizeof(numbers), "%08x%08x", h0, h1);
  return numbers + WideToAnsi(item.uid3);
}

void PhotoSearchRequest::GetUrl(std::string* full_url) {
  *full_url = ServiceList::GetInstance()->GetServiceUrl(kServiceSongSearch, 0) +
              "picdown/picsearch.do";
}

void PhotoSearchRequest::GetUrlParams(Qirvo_Net::HttpParams* query) {
  AddRequestParam(title, "title", query);
  AddRequestParam(artist, "artist", query);
  AddInt64RequestParam("x", query, x);
  AddInt64RequestParam("y", query, y);
  query->emplace_back("multi", multi ? "1" : "0");
  // Only 0 leaves an id out; the defaults, -1 and 0xFFFFFFFF, are sent.
  if (song_id != 0)
    AddInt64RequestParam("song_id", query, song_id);
  if (singer_id != 0)
    AddInt64RequestParam("singer_id", query, singer_id);
  // The signature is made from the parameters above before they are encoded, so anything to be
  // signed must be added earlier.
  const std::string sign = MakeRequestSign(*query, kSignKeyLyric);
  if (!sign.empty())
    query->emplace_back("sign", sign);
  EncodeRequestParams(query);
}

void PhotoSearchResponse::Parse() {
  ParseBody(SuccessfulBodyText(*this));
}

void PhotoSearchResponse::ParseBody(const std::string& utf8) {
  if (utf8.empty())
    return;
  const std::wstring text = Utf8ToWide(utf8);
  // Older services name the elements qv_*, newer ones tt_*.
  XmlNode list = XmlNode::ParseString(text.c_str(), L"tt_song_list");
  const wchar_t* info_name = L"tt_songinfo";
  if (list.IsEmpty() || !list.GetName()) {
    list = XmlNode::ParseString(text.c_str(), L"qv_song_list");
    info_name = L"qv_songinfo";
  }
  if (list.IsEmpty() || !list.GetName() || list.ChildCount() == 0)
    return;
  // Stored before the song info is looked up, so an answer without that element still yields the
  // server.
  ip = PhotoAttribute(list, L"ip");
  XmlNode info = list.GetChildNode(info_name);
  if (info.IsEmpty())
    return;
  title = PhotoAttribute(info, L"title");
  album = PhotoAttribute(info, L"album");
  allname = PhotoAttribute(info, L"allname");
  artist = PhotoAttribute(info, L"artist");
  // Each named child becomes an item whatever its name is; attributes it lacks stay empty.
  for (int i = 0; i < info.ChildCount(); ++i) {
    XmlNode node = info.GetChildNodeAt(i);
    if (!node.GetName())
      continue;
    PhotoSearchItem item;
    const std::wstring id = PhotoAttribute(node, L"id");
    int number = 0;
    base::StringToIntRange16(id.begin(), id.end(), &number);
    item.id = number;
    item.type = PhotoAttribute(node, L"type");
    item.uid0 = PhotoAttribute(node, L"uid0");
    item.uid1 = PhotoAttribute(node, L"uid1");
    item.uid2 = PhotoAttribute(node, L"uid2");
    item.uid3 = PhotoAttribute(node, L"uid3");
    items.push_back(item);
  }
}

void PhotoDownloadRequest::GetUrl(std::string* full_url) {
  *full_url = url;
  if (!item)
    return;
  // The empty test comes first because back() on an empty string is undefined.
  if (full_url->empty() || full_url->back() != '/')
    *full_url += '/';
  *full_url += MakePhotoDownloadPath(*item) + ".jpg";
}

std::string PhotoDownloadResponse::Bytes() const {
  return SuccessfulBodyText(*this);
}

void PhotoCallback::OnComplete(std::shared_ptr<HttpResponseBase> response) {
  // The receiver must be set, since calling an empty std::function throws.
  receiver_(response);
}
