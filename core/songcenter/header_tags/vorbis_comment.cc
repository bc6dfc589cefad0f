#include "core/songcenter/header_tags/vorbis_comment.h"

#include <string.h>
#include <strings.h>

#include <string>

#include "base/utf_string_conversions.h"
#include "core/songcenter/header_tags/header_bytes.h"
#include "core/songcenter/tag_reader.h"

// Named, so that the formats' own names stay apart when their sources
// are built as one.
namespace vorbis_comment {
namespace {

struct CommentField {
  const char* key;
  std::wstring FileTags::*text;
};

const CommentField kCommentFields[] = {
    {"TITLE", &FileTags::title},
    {"ARTIST", &FileTags::performer},
    {"ALBUM", &FileTags::album},
    {"DATE", &FileTags::recorded_date},
    {"YEAR", &FileTags::recorded_date},
    {"TRACKNUMBER", &FileTags::track_position},
    {"COMMENT", &FileTags::comment},
    {"GENRE", &FileTags::genre},
};

// Keys the library shows in none of the texts read (checked one by one
// beside every text above); any other key could, so it is left to the
// library.
const char* const kIgnoredKeys[] = {
    "ALBUM ARTIST",
    "ALBUMARTIST",
    "ALBUMSORT",
    "ARTISTSORT",
    "BPM",
    "COMPOSER",
    "CONDUCTOR",
    "CONTACT",
    "COPYRIGHT",
    "DESCRIPTION",
    "DISCNUMBER",
    "DISCTOTAL",
    "ENCODED_BY",
    "ENCODEDBY",
    "ENCODER",
    "ENCODER_OPTIONS",
    "ISRC",
    "LABEL",
    "LANGUAGE",
    "LICENSE",
    "LOCATION",
    "LYRICS",
    "MUSICBRAINZ_TRACKID",
    "ORGANIZATION",
    "REPLAYGAIN_ALBUM_GAIN",
    "REPLAYGAIN_ALBUM_PEAK",
    "REPLAYGAIN_TRACK_GAIN",
    "REPLAYGAIN_TRACK_PEAK",
    "SUBTITLE",
    "TITLESORT",
    "TOTALDISCS",
    "TOTALTRACKS",
    "TRACKTOTAL",
    "VERSION",
    "WWW",
};

bool KeyIs(const std::string& key, const char* name) {
  return strcasecmp(key.c_str(), name) == 0;
}

// One "KEY=value" comment.
bool ReadComment(const uint8_t* data, size_t size, FileTags* tags) {
  const uint8_t* equals = static_cast<const uint8_t*>(memchr(data, '=', size));
  if (!equals || equals == data)
    return false;
  const std::string key(reinterpret_cast<const char*>(data), equals - data);
  for (const CommentField& field : kCommentFields) {
    if (!KeyIs(key, field.key))
      continue;
    std::wstring* text = &(tags->*field.text);
    // The library joins repeated tags; which order it keeps is its own.
    if (!text->empty())
      return false;
    const size_t value_size = size - (equals + 1 - data);
    // An empty tag beside a full one of the same key is joined too.
    if (value_size == 0)
      return false;
    if (!UTF8ToWide(reinterpret_cast<const char*>(equals + 1), value_size,
                    text)) {
      return false;
    }
    // A genre number is turned into the genre's name.
    return field.text != &FileTags::genre ||
           !header_bytes::IsGenreNumber(*text);
  }
  for (const char* ignored : kIgnoredKeys) {
    if (KeyIs(key, ignored))
      return true;
  }
  return false;
}

}  // namespace
}  // namespace vorbis_comment

bool ReadVorbisComment(const uint8_t* data, size_t size, FileTags* tags) {
  using header_bytes::Le32;
  using vorbis_comment::ReadComment;
  if (size < 4 || Le32(data) > size - 4)
    return false;
  size_t at = 4 + Le32(data);
  if (size - at < 4)
    return false;
  const uint32_t count = Le32(data + at);
  at += 4;
  for (uint32_t i = 0; i < count; ++i) {
    if (size - at < 4)
      return false;
    const uint32_t length = Le32(data + at);
    at += 4;
    if (length > size - at || !ReadComment(data + at, length, tags))
      return false;
    at += length;
  }
  return true;
}
