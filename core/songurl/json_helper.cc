/*
 * Reads the song-URL JSON of the web services into SongUrlItem records without failing on odd
 * shapes. ParseSongUrlLists takes a song's three lists and runs ParseSongUrlItem on each; that
 * builds an item per element, derives its quality from type and bit rate, and lets a filter decide
 * whether it is kept. Members are looked up through Member, whose shared null value lets lookups
 * and conversions go on when something is missing.
 */
#include "core/songurl/json_helper.h"

#include <wchar.h>

#include <json/json.h>

#include <algorithm>
#include <string>

#include "base/string_number_conversions.h"
#include "base/utf_string_conversions.h"

namespace {

const Json::Value& NullValue() {
  // Allocated once and not deleted, so the references that Member hands out stay valid until the
  // process ends.
  static const Json::Value* const null_value = new Json::Value;
  return *null_value;
}

// A member of an object; null for anything else (the library refuses to
// index other kinds).
const Json::Value& Member(const Json::Value& value, const char* name) {
  if (!value.isObject())
    return NullValue();
  const Json::Value* member = value.find(name, name + strlen(name));
  return member ? *member : NullValue();
}

std::wstring Text(const Json::Value& value) {
  if (value.isString())
    return UTF8ToWide(value.asString());
  // Numbers and booleans are turned into their text, so a field sent as 320 reads the same as one
  // sent as "320".
  if (value.isNumeric() || value.isBool())
    return UTF8ToWide(value.asString());
  return std::wstring();
}

int32_t DurationOf(const std::wstring& text) {
  int minutes = 0;
  int seconds = 0;
  // Each field takes two digits at most, and a part that does not match stays 0. "3:45" gives 3 *
  // 60000 + 45 * 1000 = 225000 ms; "123:456" reads 12, then finds 3 where the colon should be, and
  // gives 720000.
  swscanf(text.c_str(), L"%02d:%02d", &minutes, &seconds);
  return minutes * 60000 + seconds * 1000;
}

}  // namespace

// static
int64_t JsonHelper::ToInt64(const Json::Value& value) {
  switch (value.type()) {
    case Json::intValue:
      return value.asInt64();
    case Json::uintValue:
      // Values above the signed range wrap: 18446744073709551615 becomes -1.
      return static_cast<int64_t>(value.asUInt64());
    case Json::stringValue: {
      const std::string text = value.asString();
      int64 number = 0;
      // The success flag is ignored on purpose of leniency: "320kbps" still leaves 320 in the
      // number, and a text without digits leaves 0.
      base::StringToInt64Range(text.begin(), text.end(), &number);
      return number;
    }
    default:
      return -1;
  }
}

// static
int32_t JsonHelper::QualityOf(int64_t type, int32_t bitrate) {
  // A missing type arrives here as -1 from ToInt64 and is treated like type 0. At 360 such an item
  // is still kQualityStandard, at 361 it is lossless.
  if ((type == 0 || type == -1) && bitrate >= 361)
    return kQualityLossless;
  if (type == 3)
    return bitrate < 193 ? kQualityHigh : kQualitySuperHigh;
  return kQualityStandard;
}

// static
void JsonHelper::ParseSongUrlItem(const Json::Value& array,
                                  int32_t songId,
                                  SongUrlList* out,
                                  const Filter& filter) {
  // An object counts its members; its elements read as null.
  const Json::ArrayIndex count =
      array.isArray() || array.isObject() ? array.size() : 0;
  for (Json::ArrayIndex i = 0; i < count; ++i) {
    const Json::Value& element = array.isArray() ? array[i] : NullValue();
    auto item = std::make_shared<SongUrlItem>();
    item->Bitrate = static_cast<int32_t>(ToInt64(Member(element, "bitrate")));
    item->Duration = DurationOf(Text(Member(element, "duration")));
    item->Format = Text(Member(element, "format"));
    item->SongId = songId;
    item->Url = Text(Member(element, "url"));
    // Bitrate has to be filled in before this line, since the quality is derived from it.
    item->Quality = QualityOf(ToInt64(Member(element, "type")), item->Bitrate);
    if (filter(item))
      out->push_back(item);
  }
}

// static
void JsonHelper::ParseSongUrlLists(int32_t songId,
                                   const Json::Value& song,
                                   SongUrlList* out) {
  auto accept = [](const std::shared_ptr<SongUrlItem>&) { return true; };
  SongUrlList standard;
  // The standard items are collected apart first, because the audition filter below removes
  // entries from them.
  ParseSongUrlItem(Member(song, "url_list"), songId, &standard, accept);
  // An audition URL takes the place of the standard URL of its quality.
  ParseSongUrlItem(Member(song, "audition_list"), songId, out,
                   [&standard](const std::shared_ptr<SongUrlItem>& item) {
                     auto same = std::find_if(
                         standard.begin(), standard.end(),
                         [&item](const std::shared_ptr<SongUrlItem>& other) {
                           return other->Quality == item->Quality;
                         });
                     if (same != standard.end())
                       standard.erase(same);
                     // The filter is used for its side effect on the standard list; the audition
                     // item itself is kept in every case.
                     return true;
                   });
  out->insert(out->end(), standard.begin(), standard.end());
  ParseSongUrlItem(Member(song, "ll_list"), songId, out, accept);
}
