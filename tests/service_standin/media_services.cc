/*
 * Answers lyric, picture and suggestion requests from lists that are filled through AddLyric,
 * AddPicture and SetSuggestions. The constructor binds one answer method to each path; the method
 * reads the request's parameters and builds XML, plain text or JSON, with |lock_| guarding the
 * lists. The two XML searches demand a signature, while the download demands the code that
 * LyricDownloadCode derives. A picture search hides in its items the path that AddPicture
 * registered the bytes under, so PicturePath and the numbers encrypted in AnswerPictureSearch have
 * to stay in step.
 */
#include "service_standin/media_services.h"
#include "service_standin/standin_json.h"

#include <stdio.h>
#include <stdlib.h>

#include <json/json.h>

namespace service_standin {

namespace {

const int kLyricFamily = 1;
const uint32_t kDelta = 0x9E3779B9u;
const char kPictureServer[] = "http://media.qirvo.net/pic";

// Tells an absent parameter from one that is present but empty.
bool HasParam(const QueryParams& params, const std::string& name) {
  for (const auto& param : params) {
    if (param.first == name)
      return true;
  }
  return false;
}

// UTF-8 to UTF-16 code units; a bad byte stands for itself.
std::vector<uint32_t> Utf16Units(const std::string& text) {
  std::vector<uint32_t> units;
  for (size_t i = 0; i < text.size();) {
    const uint8_t lead = static_cast<uint8_t>(text[i]);
    uint32_t value = lead;
    size_t length = 1;
    // The lead byte gives the length and the first payload bits. Bytes 0x80 to 0xBF match no
    // branch, so a stray continuation byte is kept as one unit.
    if (lead >= 0xF0) {
      value = lead & 0x07;
      length = 4;
    } else if (lead >= 0xE0) {
      value = lead & 0x0F;
      length = 3;
    } else if (lead >= 0xC0) {
      value = lead & 0x1F;
      length = 2;
    }
    // A sequence cut off by the end of the text falls back to its lead byte alone, which also
    // keeps the loop below inside |text|.
    if (i + length > text.size()) {
      length = 1;
      value = lead;
    }
    for (size_t k = 1; k < length; ++k)
      value = value << 6 | (static_cast<uint8_t>(text[i + k]) & 0x3F);
    i += length;
    // A character beyond 16 bits counts as two units in the scramble: F0 9F 98 80 gives 0x1F600,
    // 0xF600 remains after the subtraction, and the pair is 0xD83D, 0xDE00.
    if (value >= 0x10000) {
      units.push_back(0xD800 + ((value - 0x10000) >> 10));
      units.push_back(0xDC00 + ((value - 0x10000) & 0x3FF));
    } else {
      units.push_back(value);
    }
  }
  return units;
}

// Apostrophes pass unescaped, so the result suits attributes in double quotes, as the answers here
// write them.
std::string XmlEscape(const std::string& text) {
  std::string out;
  for (char c : text) {
    switch (c) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '"':
        out += "&quot;";
        break;
      default:
        out += c;
    }
  }
  return out;
}

// One TEA half round that uses a single key word in both places; the sums wrap modulo 2^32, as the
// decryption needs.
uint32_t Mix(uint32_t x, uint32_t key, uint32_t sum) {
  return ((x << 4) + key) ^ ((x >> 5) + key) ^ (sum + x);
}

std::string Hex8(uint32_t value) {
  char text[9];
  snprintf(text, sizeof(text), "%08x", value);
  return text;
}

// The verdict goes into |record| before a refusal, so a failed signature is recorded too. On false
// the status and body are already filled in and the caller just returns.
bool Signed(RecordedRequest* record, int* status, std::string* body) {
  record->signing_family = kLyricFamily;
  record->signature_ok = VerifySignature(record->params, kLyricFamily);
  if (record->signature_ok)
    return true;
  *status = 403;
  *body = "<error>invalid sign</error>";
  return false;
}

}  // namespace

// Folds both texts into key words: |c1| runs forward over the title, |c2| continues from it
// backward over the artist, and |c3| mixes in the id. For title "A", artist "B" and id 1, c1 is
// 65, c2 is 65 + 66 = 131 and c3 is ~(196 ^ 1) = 0xFFFFFF3A.
std::string LyricDownloadCode(const std::string& title,
                              const std::string& artist,
                              uint32_t id) {
  const std::vector<uint32_t> t = Utf16Units(title);
  const std::vector<uint32_t> a = Utf16Units(artist);
  uint32_t c1 = 0;
  for (size_t i = 0; i < t.size(); ++i)
    c1 = (c1 + t[i]) ^ static_cast<uint32_t>(i);
  uint32_t c2 = c1;
  for (size_t j = a.size(); j > 0; --j)
    c2 = (c2 + a[j - 1]) ^ static_cast<uint32_t>(j - 1);
  const uint32_t c3 = ~((c2 + c1) ^ id);
  uint32_t y = 0, z = id, sum = 0;
  // One round runs per UTF-16 unit of both texts, two in the example above. The second half uses
  // the z just computed, so the two lines cannot be swapped.
  for (size_t n = t.size() + a.size(); n > 0; --n) {
    sum += kDelta;
    z += ((y >> 5) + c2) ^ ((y << 4) + c1) ^ (y + sum);
    y += ((z >> 5) + c3) ^ ((z << 4) + id) ^ (z + sum);
  }
  return Hex8(z) + Hex8(y);
}

MediaServices::MediaServices(ServiceStandin* standin) : standin_(standin) {
  using namespace std::placeholders;
  standin_->AddPathHandler(
      "/lrc/search.do",
      std::bind(&MediaServices::AnswerLyricSearch, this, _1, _2, _3, _4));
  standin_->AddPathHandler(
      "/down",
      std::bind(&MediaServices::AnswerLyricDownload, this, _1, _2, _3, _4));
  standin_->AddPathHandler(
      "/picdown/picsearch.do",
      std::bind(&MediaServices::AnswerPictureSearch, this, _1, _2, _3, _4));
  standin_->AddPathHandler(
      "/search/associate",
      std::bind(&MediaServices::AnswerSuggestions, this, _1, _2, _3, _4));
}

void MediaServices::AddLyric(const Lyric& lyric) {
  std::lock_guard<std::mutex> hold(lock_);
  lyrics_.push_back(lyric);
}

void MediaServices::AddPicture(const Picture& picture) {
  size_t n;
  {
    std::lock_guard<std::mutex> hold(lock_);
    // Reading the index and appending under one hold keeps concurrent calls from taking the same
    // index, and so the same path.
    n = pictures_.size();
    pictures_.push_back(picture);
  }
  standin_->AddFile("/pic/" + PicturePath(n) + ".jpg", picture.bytes);
}

// Entries are appended, not replaced: with two for one query the answer joins their values and
// carries the code of the later one.
void MediaServices::SetSuggestions(const std::string& query,
                                   const std::vector<Suggestion>& values,
                                   int code,
                                   bool code_as_text) {
  std::lock_guard<std::mutex> hold(lock_);
  suggestions_.push_back({query, values, code, code_as_text});
}

// static
std::string MediaServices::PicturePath(size_t n) {
  // Picture 1 gives "00001001beef0001_1"; the two hex numbers are the ones a search answer
  // encrypts.
  return Hex8(0x1000 + static_cast<uint32_t>(n)) +
         Hex8(0xBEEF0000u + static_cast<uint32_t>(n)) + "_" + std::to_string(n);
}

void MediaServices::AnswerLyricSearch(RecordedRequest* record,
                                      int* status,
                                      std::string* body,
                                      std::string* content_type) {
  *content_type = "text/xml; charset=utf-8";
  if (!Signed(record, status, body))
    return;
  const std::string title = Param(record->params, "title");
  std::string list;
  {
    std::lock_guard<std::mutex> hold(lock_);
    for (const Lyric& lyric : lyrics_) {
      // An empty title would be found in every lyric, so it is made to match none.
      if (title.empty() || lyric.title.find(title) == std::string::npos)
        continue;
      list += "<lrc lrcID=\"" + std::to_string(lyric.id) + "\" title=\"" +
              XmlEscape(lyric.title) + "\" artist=\"" +
              XmlEscape(lyric.artist) + "\" trc=\"" + (lyric.trc ? "1" : "0") +
              "\"/>";
    }
  }
  *body = "<?xml version=\"1.0\" encoding=\"utf-8\"?><lrc_list>" + list +
          "</lrc_list>";
}

void MediaServices::AnswerLyricDownload(RecordedRequest* record,
                                        int* status,
                                        std::string* body,
                                        std::string* content_type) {
  *content_type = "text/plain; charset=utf-8";
  // A missing or non-numeric id is read as 0.
  const uint32_t id = static_cast<uint32_t>(
      strtoul(Param(record->params, "lrcid").c_str(), nullptr, 10));
  std::lock_guard<std::mutex> hold(lock_);
  for (const Lyric& lyric : lyrics_) {
    if (lyric.id != id)
      continue;
    // The first lyric with the id decides, so a second one under the same id is not reached.
    if (Param(record->params, "code") !=
        LyricDownloadCode(lyric.title, lyric.artist, id)) {
      *status = 403;
      *body = "bad code";
      return;
    }
    // This path has no signature, so a matching code is recorded in its place.
    record->signature_ok = true;
    *body = lyric.text;
    return;
  }
  *status = 404;
  *body = "no such lyric";
}

void MediaServices::AnswerPictureSearch(RecordedRequest* record,
                                        int* status,
                                        std::string* body,
                                        std::string* content_type) {
  *content_type = "text/xml; charset=utf-8";
  if (!Signed(record, status, body))
    return;
  const std::string artist = Param(record->params, "artist");
  std::string items;
  {
    std::lock_guard<std::mutex> hold(lock_);
    for (size_t n = 0; n < pictures_.size(); ++n) {
      if (artist.empty() || pictures_[n].artist != artist)
        continue;
      // The file name's two numbers, encrypted so that the client's
      // decryption gives them back.
      uint32_t h0 = 0x1000 + static_cast<uint32_t>(n);
      uint32_t h1 = 0xBEEF0000u + static_cast<uint32_t>(n);
      // The key differs per picture, 0x5A17C4AF for picture 1, and travels in clear as uid2, so
      // the client needs no secret to decrypt.
      const uint32_t key = 0x5A17C0DEu + static_cast<uint32_t>(n) * 977;
      uint32_t sum = 0;
      for (int round = 0; round < 16; ++round) {
        sum += kDelta;
        // |h1| is mixed with the |h0| just updated, so decryption has to undo the two lines in
        // reverse order, starting from the sum after 16 rounds, 0xE3779B90.
        h0 += Mix(h1, key, sum);
        h1 += Mix(h0, key, sum);
      }
      items += "<pic id=\"" + std::to_string(n) + "\" type=\"jpg\" uid0=\"" +
               Hex8(h0) + "\" uid1=\"" + Hex8(h1) + "\" uid2=\"" + Hex8(key) +
               "\" uid3=\"_" + std::to_string(n) + "\"/>";
    }
  }
  // Without a match the answer is still well-formed XML with status unchanged, just with an empty
  // ip and no song entry.
  if (items.empty()) {
    *body = "<?xml version=\"1.0\"?><tt_song_list ip=\"\"></tt_song_list>";
    return;
  }
  *body = std::string("<?xml version=\"1.0\"?><tt_song_list ip=\"") +
          kPictureServer + "\"><tt_songinfo title=\"t\" album=\"a\" " +
          "allname=\"n\" artist=\"" + XmlEscape(artist) + "\">" + items +
          "</tt_songinfo></tt_song_list>";
}

void MediaServices::AnswerSuggestions(RecordedRequest* record,
                                      int* status,
                                      std::string* body,
                                      std::string* content_type) {
  const bool has_query = HasParam(record->params, "q");
  const std::string query = Param(record->params, "q");
  Json::Value root(Json::objectValue);
  root["code"] = 1;
  root["msg"] = "ok";
  root["data"] = Json::Value(Json::arrayValue);
  {
    std::lock_guard<std::mutex> hold(lock_);
    for (const SuggestionAnswer& answer : suggestions_) {
      // A request without "q" matches nothing, while an empty "q" can match an entry stored for
      // the empty query.
      if (!has_query || answer.query != query)
        continue;
      if (answer.code_as_text)
        root["code"] = std::to_string(answer.code);
      else
        root["code"] = answer.code;
      for (const Suggestion& value : answer.values) {
        Json::Value item(Json::objectValue);
        item["val"] = value.val;
        item["hit"] = value.hit;
        item["hot"] = value.hot;
        root["data"].append(item);
      }
    }
  }
  Json::StreamWriterBuilder builder;
  builder["indentation"] = "";
  builder["emitUTF8"] = true;
  *body = Json::writeString(builder, root);
}

}  // namespace service_standin
