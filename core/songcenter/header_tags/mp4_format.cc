#include "core/songcenter/header_tags/mp4_format.h"

#include <string.h>

#include <iterator>
#include <string>
#include <vector>

#include "base/utf_string_conversions.h"
#include "core/songcenter/header_tags/header_bytes.h"
#include "core/songcenter/header_tags/tag_source.h"
#include "core/songcenter/tag_reader.h"

// Named, so that the formats' own names stay apart when their sources
// are built as one.
namespace mp4_format {
namespace {

using header_bytes::Be16;
using header_bytes::Be32;
using header_bytes::Be64;
using header_bytes::ReadExact;

constexpr uint32_t Type(const char (&name)[5]) {
  return static_cast<uint32_t>(static_cast<uint8_t>(name[0])) << 24 |
         static_cast<uint8_t>(name[1]) << 16 |
         static_cast<uint8_t>(name[2]) << 8 | static_cast<uint8_t>(name[3]);
}

// Larger movie boxes (hours of sample tables) are left to the library.
constexpr uint64_t kMaxMovieBytes = 8 << 20;
constexpr int kMaxTopBoxes = 1024;

const char* const kBrands[] = {"M4A ", "M4B ", "mp42", "mp41", "isom", "iso2"};

bool RecognisesMp4(const uint8_t* head, size_t size) {
  if (size < 12 || memcmp(head + 4, "ftyp", 4) != 0)
    return false;
  for (const char* brand : kBrands) {
    if (memcmp(head + 8, brand, 4) == 0)
      return true;
  }
  return false;
}

// The boxes one after the other in a box's body.
class Boxes {
 public:
  Boxes(const uint8_t* data, size_t size) : data_(data), size_(size) {}

  // The next box, or false at the end (and failed() when the boxes do not
  // fit their parent).
  bool Next(uint32_t* type, const uint8_t** body, size_t* size) {
    const size_t left = size_ - at_;
    if (left == 0)
      return false;
    if (left < 8)
      return Fail();
    uint64_t box_size = Be32(data_ + at_);
    size_t header = 8;
    if (box_size == 1) {
      if (left < 16)
        return Fail();
      box_size = Be64(data_ + at_ + 8);
      header = 16;
    } else if (box_size == 0) {
      box_size = left;
    }
    if (box_size < header || box_size > left)
      return Fail();
    *type = Be32(data_ + at_ + 4);
    *body = data_ + at_ + header;
    *size = static_cast<size_t>(box_size) - header;
    at_ += static_cast<size_t>(box_size);
    return true;
  }
  bool failed() const { return failed_; }

 private:
  bool Fail() {
    failed_ = true;
    return false;
  }

  const uint8_t* const data_;
  const size_t size_;
  size_t at_ = 0;
  bool failed_ = false;
};

// The first box of |type| in a body, or null.
const uint8_t* Child(const uint8_t* data,
                     size_t size,
                     uint32_t wanted,
                     size_t* child_size) {
  Boxes boxes(data, size);
  uint32_t type;
  const uint8_t* body;
  while (boxes.Next(&type, &body, child_size)) {
    if (type == wanted)
      return body;
  }
  return nullptr;
}

// The time scale of the movie header, which the track headers' lengths
// count in.
bool ReadMovieScale(const uint8_t* mvhd, size_t size, uint32_t* scale) {
  const size_t at = size > 0 && mvhd[0] == 1 ? 20 : 12;
  if (size < at + 4 || mvhd[0] > 1)
    return false;
  *scale = Be32(mvhd + at);
  return *scale != 0;
}

// A track header's length in the movie's |scale|, in whole milliseconds:
// the length the library gives (not the movie header's, nor the edit
// list's).
bool ReadTrackLength(const uint8_t* tkhd,
                     size_t size,
                     uint32_t scale,
                     uint64_t* ms) {
  uint64_t duration;
  if (size >= 36 && tkhd[0] == 1)
    duration = Be64(tkhd + 28);
  else if (size >= 24 && tkhd[0] == 0)
    duration = Be32(tkhd + 20);
  else
    return false;
  *ms = header_bytes::RoundedMilliseconds(duration, scale);
  return *ms > 0;
}

// A descriptor's tag and length, from |*at| on; |*at| moves to its body.
bool ReadDescriptor(const uint8_t* data,
                    size_t size,
                    size_t* at,
                    uint8_t* tag,
                    size_t* length) {
  if (*at >= size)
    return false;
  *tag = data[(*at)++];
  *length = 0;
  for (int i = 0; i < 4; ++i) {
    if (*at >= size)
      return false;
    const uint8_t byte = data[(*at)++];
    *length = *length << 7 | (byte & 0x7F);
    if (!(byte & 0x80))
      return *length <= size - *at;
  }
  return false;
}

constexpr uint32_t kAacRates[] = {96000, 88200, 64000, 48000, 44100,
                                  32000, 24000, 22050, 16000, 12000,
                                  11025, 8000,  7350};

// AAC's rate and channels, as its decoder configuration in the elementary
// stream descriptor gives them (the sample entry's often say stereo for
// mono). Only plain AAC LC: the other profiles' figures depend on more.
bool ReadAacConfig(const uint8_t* esds,
                   size_t size,
                   uint32_t* rate,
                   uint32_t* channels) {
  size_t at = 4, length;
  uint8_t tag;
  if (!ReadDescriptor(esds, size, &at, &tag, &length) || tag != 0x03 ||
      length < 3 || esds[at + 2] != 0) {
    return false;
  }
  at += 3;
  if (!ReadDescriptor(esds, size, &at, &tag, &length) || tag != 0x04 ||
      length < 13 || esds[at] != 0x40) {
    return false;
  }
  at += 13;
  if (!ReadDescriptor(esds, size, &at, &tag, &length) || tag != 0x05 ||
      length < 2) {
    return false;
  }
  const uint8_t* config = esds + at;
  const uint32_t object_type = config[0] >> 3;
  const uint32_t rate_index = (config[0] & 7) << 1 | config[1] >> 7;
  *channels = (config[1] >> 3) & 0x0F;
  if (object_type != 2 || rate_index >= std::size(kAacRates) ||
      *channels == 0 || *channels > 7) {
    return false;
  }
  *rate = kAacRates[rate_index];
  return true;
}

// The audio track's rate and channels from its one sample entry.
bool ReadSampleEntry(const uint8_t* stsd, size_t size, FileTags* tags) {
  if (size < 8 || Be32(stsd + 4) != 1)
    return false;
  Boxes entries(stsd + 8, size - 8);
  uint32_t type;
  const uint8_t* entry;
  size_t entry_size;
  // Sound entries of version 0 only: 28 bytes, then the codec's boxes.
  if (!entries.Next(&type, &entry, &entry_size) || entry_size < 28 ||
      Be16(entry + 8) != 0) {
    return false;
  }
  uint32_t rate = 0, channels = 0;
  size_t config_size;
  if (type == Type("mp4a")) {
    const uint8_t* esds =
        Child(entry + 28, entry_size - 28, Type("esds"), &config_size);
    if (!esds || !ReadAacConfig(esds, config_size, &rate, &channels))
      return false;
  } else if (type == Type("alac")) {
    const uint8_t* config =
        Child(entry + 28, entry_size - 28, Type("alac"), &config_size);
    if (!config || config_size < 28)
      return false;
    channels = config[13];
    rate = Be32(config + 24);
  } else {
    return false;
  }
  if (rate == 0 || channels == 0)
    return false;
  tags->sampling_rate = std::to_wstring(rate);
  tags->channels = std::to_wstring(channels);
  return true;
}

// A track: false unless it is the first sound track, with its length and
// sample entry read. Tracks of other kinds make the file more than audio.
bool ReadTrack(const uint8_t* trak,
               size_t size,
               uint32_t scale,
               FileTags* tags,
               uint64_t* ms) {
  size_t tkhd_size, mdia_size, hdlr_size, minf_size, stbl_size, stsd_size;
  const uint8_t* tkhd = Child(trak, size, Type("tkhd"), &tkhd_size);
  if (!tkhd || !ReadTrackLength(tkhd, tkhd_size, scale, ms))
    return false;
  const uint8_t* mdia = Child(trak, size, Type("mdia"), &mdia_size);
  const uint8_t* hdlr =
      mdia ? Child(mdia, mdia_size, Type("hdlr"), &hdlr_size) : nullptr;
  if (!hdlr || hdlr_size < 12 || Be32(hdlr + 8) != Type("soun") ||
      !tags->sampling_rate.empty()) {
    return false;
  }
  const uint8_t* minf = Child(mdia, mdia_size, Type("minf"), &minf_size);
  const uint8_t* stbl =
      minf ? Child(minf, minf_size, Type("stbl"), &stbl_size) : nullptr;
  const uint8_t* stsd =
      stbl ? Child(stbl, stbl_size, Type("stsd"), &stsd_size) : nullptr;
  return stsd && ReadSampleEntry(stsd, stsd_size, tags);
}

struct ItemText {
  uint32_t type;
  std::wstring FileTags::*text;
};

const ItemText kItemTexts[] = {
    {Type("\xA9nam"), &FileTags::title},
    {Type("\xA9"
          "ART"),
     &FileTags::performer},
    {Type("\xA9"
          "alb"),
     &FileTags::album},
    {Type("\xA9"
          "day"),
     &FileTags::recorded_date},
    {Type("\xA9"
          "cmt"),
     &FileTags::comment},
    {Type("\xA9gen"), &FileTags::genre},
};

// Items the library shows in none of the texts read (checked one by one
// beside every text above); any other is left to the library.
const uint32_t kIgnoredItems[] = {
    Type("\xA9too"), Type("aART"), Type("\xA9wrt"), Type("disk"),
    Type("\xA9grp"), Type("desc"), Type("\xA9lyr"), Type("cprt"),
    Type("cpil"),    Type("tvsh"), Type("tven"),    Type("tvnn"),
    Type("keyw"),    Type("ldes"), Type("covr"),    Type("pgap"),
    Type("tmpo"),    Type("stik"), Type("rtng"),    Type("soar"),
    Type("sonm"),    Type("soal"), Type("akID"),    Type("apID"),
    Type("purd"),
};

// Free-form items by their names: those the library is known not to show
// (the gapless and loudness figures, which change no length read either).
const char* const kIgnoredFreeForms[] = {"iTunSMPB", "iTunNORM"};

bool IsIgnoredFreeForm(const uint8_t* body, size_t size) {
  size_t name_size;
  const uint8_t* name = Child(body, size, Type("name"), &name_size);
  if (!name || name_size < 4)
    return false;
  const std::string text(reinterpret_cast<const char*>(name) + 4,
                         name_size - 4);
  for (const char* ignored : kIgnoredFreeForms) {
    if (text == ignored)
      return true;
  }
  return false;
}

// One item of the list: its one data box (type, locale, then the value).
bool ReadItem(uint32_t item, const uint8_t* body, size_t size, FileTags* tags) {
  for (uint32_t ignored : kIgnoredItems) {
    if (item == ignored)
      return true;
  }
  if (item == Type("----"))
    return IsIgnoredFreeForm(body, size);
  size_t data_size, rest_size;
  const uint8_t* data = Child(body, size, Type("data"), &data_size);
  if (!data || data_size < 8 ||
      Child(data + data_size, size - (data + data_size - body), Type("data"),
            &rest_size)) {
    return false;
  }
  const uint32_t kind = Be32(data) & 0xFFFFFF;
  const uint8_t* value = data + 8;
  const size_t value_size = data_size - 8;
  if (item == Type("trkn")) {
    if (!tags->track_position.empty() || value_size < 4 || Be16(value + 2) == 0)
      return false;
    tags->track_position = std::to_wstring(Be16(value + 2));
    return true;
  }
  for (const ItemText& text : kItemTexts) {
    if (item != text.type)
      continue;
    std::wstring* out = &(tags->*text.text);
    // UTF-8 text, once; a genre number becomes the genre's name.
    return kind == 1 && out->empty() && value_size > 0 &&
           UTF8ToWide(reinterpret_cast<const char*>(value), value_size, out) &&
           (text.text != &FileTags::genre ||
            !header_bytes::IsGenreNumber(*out));
  }
  return false;
}

bool ReadUserData(const uint8_t* udta, size_t size, FileTags* tags) {
  Boxes boxes(udta, size);
  uint32_t type;
  const uint8_t* body;
  size_t body_size;
  while (boxes.Next(&type, &body, &body_size)) {
    // Other user data (plain text boxes) the library reads as tags too.
    if (type != Type("meta") || body_size < 4)
      return false;
    size_t list_size;
    const uint8_t* list =
        Child(body + 4, body_size - 4, Type("ilst"), &list_size);
    if (!list)
      return false;
    Boxes items(list, list_size);
    uint32_t item;
    const uint8_t* item_body;
    size_t item_size;
    while (items.Next(&item, &item_body, &item_size)) {
      if (!ReadItem(item, item_body, item_size, tags))
        return false;
    }
    if (items.failed())
      return false;
  }
  return !boxes.failed();
}

// The movie's texts and stream figures, and its length in |*ms|.
bool ReadMovie(const uint8_t* moov, size_t size, FileTags* tags, uint64_t* ms) {
  Boxes boxes(moov, size);
  uint32_t type;
  const uint8_t* body;
  size_t body_size;
  uint32_t scale = 0;
  *ms = 0;
  while (boxes.Next(&type, &body, &body_size)) {
    if (type == Type("mvhd")) {
      if (scale != 0 || !ReadMovieScale(body, body_size, &scale))
        return false;
    } else if (type == Type("trak")) {
      // The movie header comes first: the tracks count in its scale.
      if (scale == 0 || !ReadTrack(body, body_size, scale, tags, ms))
        return false;
    } else if (type == Type("udta")) {
      if (!ReadUserData(body, body_size, tags))
        return false;
    } else if (type == Type("meta") || type == Type("mvex")) {
      // Tags outside the user data, or a fragmented file.
      return false;
    }
  }
  return !boxes.failed() && !tags->sampling_rate.empty() && *ms != 0;
}

bool ReadMp4(TagSource* source, FileTags* tags) {
  const uint64_t file_size = source->size();
  std::vector<uint8_t> bytes;
  uint64_t at = 0;
  for (int boxes = 0; boxes < kMaxTopBoxes; ++boxes) {
    const uint64_t left = file_size - at;
    if (left < 8 || !ReadExact(source, at, left < 16 ? 8 : 16, &bytes))
      return false;
    uint64_t size = Be32(bytes.data());
    uint64_t header = 8;
    if (size == 1) {
      if (bytes.size() < 16)
        return false;
      size = Be64(bytes.data() + 8);
      header = 16;
    } else if (size == 0) {
      size = left;
    }
    if (size < header || size > left)
      return false;
    if (memcmp(bytes.data() + 4, "moov", 4) == 0) {
      uint64_t ms;
      return size - header <= kMaxMovieBytes &&
             ReadExact(source, at + header, size - header, &bytes) &&
             ReadMovie(bytes.data(), bytes.size(), tags, &ms) &&
             header_bytes::SetLengthAndOverallBitRate(
                 ms, file_size, &tags->duration, &tags->bit_rate) &&
             header_bytes::EndsWithoutForeignTag(source);
    }
    at += size;
  }
  return false;
}

}  // namespace
}  // namespace mp4_format

const HeaderFormat kMp4HeaderFormat = {"MP4", mp4_format::RecognisesMp4,
                                       mp4_format::ReadMp4};
