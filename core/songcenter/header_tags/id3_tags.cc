#include "core/songcenter/header_tags/id3_tags.h"

#include <string.h>

#include <string>
#include <vector>

#include "core/songcenter/header_tags/header_bytes.h"
#include "core/songcenter/header_tags/tag_source.h"
#include "core/songcenter/tag_reader.h"

namespace {

// The numbered genres the library names (0 it leaves unnamed); numbers past
// these make the read fail.
const char* const kGenres[] = {"",
                               "Classic Rock",
                               "Country",
                               "Dance",
                               "Disco",
                               "Funk",
                               "Grunge",
                               "Hip-Hop",
                               "Jazz",
                               "Metal",
                               "New Age",
                               "Oldies",
                               "Other",
                               "Pop",
                               "R&B",
                               "Rap",
                               "Reggae",
                               "Rock",
                               "Techno",
                               "Industrial",
                               "Alternative",
                               "Ska",
                               "Death Metal",
                               "Pranks",
                               "Soundtrack",
                               "Euro-Techno",
                               "Ambient",
                               "Trip-Hop",
                               "Vocal",
                               "Jazz+Funk",
                               "Fusion",
                               "Trance",
                               "Classical",
                               "Instrumental",
                               "Acid",
                               "House",
                               "Game",
                               "Sound Clip",
                               "Gospel",
                               "Noise",
                               "Alt. Rock",
                               "Bass",
                               "Soul",
                               "Punk",
                               "Space",
                               "Meditative",
                               "Instrumental Pop",
                               "Instrumental Rock",
                               "Ethnic",
                               "Gothic",
                               "Darkwave",
                               "Techno-Industrial",
                               "Electronic",
                               "Pop-Folk",
                               "Eurodance",
                               "Dream",
                               "Southern Rock",
                               "Comedy",
                               "Cult",
                               "Gangsta Rap",
                               "Top 40",
                               "Christian Rap",
                               "Pop/Funk",
                               "Jungle",
                               "Native American",
                               "Cabaret",
                               "New Wave",
                               "Psychedelic",
                               "Rave",
                               "Showtunes",
                               "Trailer",
                               "Lo-Fi",
                               "Tribal",
                               "Acid Punk",
                               "Acid Jazz",
                               "Polka",
                               "Retro",
                               "Musical",
                               "Rock & Roll",
                               "Hard Rock"};
constexpr int kGenreCount = sizeof(kGenres) / sizeof(kGenres[0]);

// What a text frame fills. Frames not named here fill none of the texts
// read (the library files them under fields of their own), except the
// ones that change how it reads the ones here.
struct FrameField {
  const char* ids[3];
  std::wstring FileTags::*field;
};
const FrameField kFrameFields[] = {
    {{"TIT2", "TT2", nullptr}, &FileTags::title},
    {{"TPE1", "TP1", nullptr}, &FileTags::performer},
    {{"TALB", "TAL", nullptr}, &FileTags::album},
    {{"TYER", "TYE", "TDRC"}, &FileTags::recorded_date},
    {{"TRCK", "TRK", nullptr}, &FileTags::track_position},
    {{"COMM", "COM", nullptr}, &FileTags::comment},
    {{"TCON", "TCO", nullptr}, &FileTags::genre},
};
// Day, time and recording dates the library merges into the recorded date.
const char* const kUnsureFrames[] = {"TDAT", "TIME", "TRDA", "TDA",
                                     "TIM",  "TRD",  "TDRL"};

uint32_t SyncSafe(const uint8_t* b) {
  return (b[0] & 0x7Fu) << 21 | (b[1] & 0x7Fu) << 14 | (b[2] & 0x7Fu) << 7 |
         (b[3] & 0x7Fu);
}

bool IsSyncSafe(const uint8_t* b) {
  return ((b[0] | b[1] | b[2] | b[3]) & 0x80) == 0;
}

// |bytes| as text of |encoding| up to its first terminator; false for an
// encoding or UTF-8 the library would read otherwise.
bool DecodeText(int encoding,
                const uint8_t* bytes,
                size_t size,
                std::wstring* text,
                size_t* used) {
  text->clear();
  if (encoding == 0 || encoding == 3) {
    size_t end = 0;
    while (end < size && bytes[end] != 0)
      ++end;
    *used = end < size ? end + 1 : end;
    if (encoding == 0) {
      text->assign(bytes, bytes + end);
      return true;
    }
    for (size_t i = 0; i < end;) {
      const uint8_t c = bytes[i];
      const size_t length = c < 0x80                 ? 1
                            : c >= 0xC2 && c <= 0xDF ? 2
                            : c >= 0xE0 && c <= 0xEF ? 3
                            : c >= 0xF0 && c <= 0xF4 ? 4
                                                     : 0;
      if (length == 0 || i + length > end)
        return false;
      uint32_t code = length == 1 ? c : c & (0x7F >> length);
      for (size_t k = 1; k < length; ++k) {
        if ((bytes[i + k] & 0xC0) != 0x80)
          return false;
        code = code << 6 | (bytes[i + k] & 0x3F);
      }
      if ((length == 3 &&
           (code < 0x800 || (code >= 0xD800 && code <= 0xDFFF))) ||
          (length == 4 && (code < 0x10000 || code > 0x10FFFF))) {
        return false;
      }
      text->push_back(static_cast<wchar_t>(code));
      i += length;
    }
    return true;
  }
  if (encoding != 1 && encoding != 2)
    return false;
  size_t at = 0;
  bool big_endian = encoding == 2;
  if (encoding == 1) {
    // An empty text may come as a bare terminator, without its order mark.
    if (size < 2 || (bytes[0] == 0 && bytes[1] == 0)) {
      *used = size < 2 ? size : 2;
      return size == 0 || size == 2 || bytes[0] == 0;
    }
    if (bytes[0] == 0xFF && bytes[1] == 0xFE)
      big_endian = false;
    else if (bytes[0] == 0xFE && bytes[1] == 0xFF)
      big_endian = true;
    else
      return false;
    at = 2;
  }
  uint32_t high = 0;
  for (; at + 1 < size; at += 2) {
    const uint32_t unit = big_endian ? bytes[at] << 8 | bytes[at + 1]
                                     : bytes[at + 1] << 8 | bytes[at];
    if (unit == 0) {
      at += 2;
      break;
    }
    if (unit >= 0xD800 && unit <= 0xDBFF) {
      if (high)
        return false;
      high = unit;
      continue;
    }
    if (unit >= 0xDC00 && unit <= 0xDFFF) {
      if (!high)
        return false;
      text->push_back(static_cast<wchar_t>(0x10000 + ((high - 0xD800) << 10) +
                                           (unit - 0xDC00)));
      high = 0;
      continue;
    }
    if (high)
      return false;
    text->push_back(static_cast<wchar_t>(unit));
  }
  *used = at < size ? at : size;
  return high == 0;
}

// A genre frame's text as the library names it: a name as it is, a bare or
// bracketed common number as its name.
bool GenreText(const std::wstring& raw, std::wstring* genre) {
  std::wstring number = raw;
  if (!raw.empty() && raw[0] == L'(') {
    if (raw.back() != L')')
      return false;
    number = raw.substr(1, raw.size() - 2);
  }
  bool digits = !number.empty();
  for (wchar_t c : number)
    digits = digits && c >= L'0' && c <= L'9';
  if (!digits) {
    if (!raw.empty() && raw[0] == L'(')
      return false;
    *genre = raw;
    return true;
  }
  if (number.size() > 3)
    return false;
  const int index = std::stoi(number);
  if (index <= 0 || index >= kGenreCount)
    return false;
  const char* name = kGenres[index];
  genre->assign(name, name + strlen(name));
  return true;
}

// A text frame's payload as the field's text; COMM frames fill the comment
// only without a description.
bool FrameText(bool comment,
               const std::vector<uint8_t>& payload,
               std::wstring* text,
               bool* fills) {
  *fills = false;
  if (payload.empty())
    return true;
  const int encoding = payload[0];
  size_t at = 1;
  if (comment) {
    if (payload.size() < 4)
      return false;
    at = 4;
    std::wstring description;
    size_t used = 0;
    if (!DecodeText(encoding, payload.data() + at, payload.size() - at,
                    &description, &used)) {
      return false;
    }
    if (!description.empty())
      return true;
    at += used;
  }
  size_t used = 0;
  if (!DecodeText(encoding, payload.data() + at, payload.size() - at, text,
                  &used)) {
    return false;
  }
  *fills = true;
  return true;
}

struct TagLayout {
  int version;
  size_t id_bytes;
  size_t header_bytes;
};

class FrameWalker {
 public:
  FrameWalker(TagSource* source, int version) : source_(source) {
    layout_ = version == 2 ? TagLayout{2, 3, 6} : TagLayout{version, 4, 10};
  }

  // Frames between |begin| and |end| of the source.
  bool Walk(uint64_t begin, uint64_t end, FileTags* tags);

 private:
  bool Frame(const std::string& id,
             uint8_t flags,
             const std::vector<uint8_t>& payload,
             FileTags* tags);

  TagSource* const source_;
  TagLayout layout_;
  // Which frame filled each field: the same frame again is joined to it,
  // another frame for it the library might merge otherwise.
  std::string filled_by_[sizeof(kFrameFields) / sizeof(kFrameFields[0])];
};

bool FrameWalker::Walk(uint64_t begin, uint64_t end, FileTags* tags) {
  std::vector<uint8_t> header;
  uint64_t at = begin;
  while (at + layout_.header_bytes <= end) {
    if (!source_->ReadAt(at, layout_.header_bytes, &header) ||
        header.size() != layout_.header_bytes) {
      return false;
    }
    if (header[0] == 0)
      break;  // Padding.
    std::string id(header.begin(), header.begin() + layout_.id_bytes);
    for (char c : id) {
      if (!((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')))
        return false;
    }
    const uint8_t* size_bytes = header.data() + layout_.id_bytes;
    uint32_t size = 0;
    if (layout_.version == 2) {
      size = header_bytes::Be24(size_bytes);
    } else if (layout_.version == 4) {
      if (!IsSyncSafe(size_bytes))
        return false;
      size = SyncSafe(size_bytes);
    } else {
      size = header_bytes::Be32(size_bytes);
    }
    const uint64_t payload_at = at + layout_.header_bytes;
    if (size > end - payload_at)
      return false;
    const uint8_t flags = layout_.version == 2 ? 0 : header[9];
    bool wanted = false;
    for (const FrameField& field : kFrameFields) {
      for (const char* wanted_id : field.ids)
        wanted = wanted || (wanted_id && id == wanted_id);
    }
    for (const char* unsure : kUnsureFrames) {
      if (id == unsure)
        return false;
    }
    if (wanted) {
      std::vector<uint8_t> payload;
      if (!source_->ReadAt(payload_at, size, &payload) ||
          payload.size() != size || !Frame(id, flags, payload, tags)) {
        return false;
      }
    }
    at = payload_at + size;
  }
  return true;
}

bool FrameWalker::Frame(const std::string& id,
                        uint8_t flags,
                        const std::vector<uint8_t>& payload,
                        FileTags* tags) {
  // Grouped, compressed, encrypted or unsynchronised frames are not read
  // here (the library loses the frames after an unsynchronised one), nor is
  // a data length before a frame's text.
  if ((layout_.version == 4 && (flags & 0x4F)) ||
      (layout_.version == 3 && (flags & 0xE0))) {
    return false;
  }
  for (size_t i = 0; i < sizeof(kFrameFields) / sizeof(kFrameFields[0]); ++i) {
    const FrameField& field = kFrameFields[i];
    bool match = false;
    for (const char* field_id : field.ids)
      match = match || (field_id && id == field_id);
    if (!match)
      continue;
    const bool comment = field.field == &FileTags::comment;
    std::wstring text;
    bool fills = false;
    if (!FrameText(comment, payload, &text, &fills))
      return false;
    if (!fills || text.empty())
      return true;
    if (field.field == &FileTags::genre && !GenreText(text, &text))
      return false;
    if (field.field == &FileTags::track_position) {
      const size_t slash = text.find(L'/');
      if (slash == 0)
        return false;
      if (slash != std::wstring::npos)
        text.resize(slash);
    }
    std::wstring& value = tags->*field.field;
    if (!filled_by_[i].empty() && filled_by_[i] != id)
      return false;
    filled_by_[i] = id;
    value = value.empty() ? text : value + L" / " + text;
    return true;
  }
  return true;
}

}  // namespace

bool Id3v2TagSize(TagSource* source, uint64_t offset, uint64_t* size) {
  *size = 0;
  std::vector<uint8_t> header;
  if (!source->ReadAt(offset, 10, &header))
    return false;
  if (header.size() < 10 || memcmp(header.data(), "ID3", 3) != 0)
    return true;
  if (header[3] < 2 || header[3] > 4 || header[4] == 0xFF ||
      !IsSyncSafe(header.data() + 6)) {
    return false;
  }
  *size = 10 + SyncSafe(header.data() + 6);
  return *size <= source->size() - offset;
}

bool ReadId3v2(TagSource* source, uint64_t offset, FileTags* tags) {
  std::vector<uint8_t> header;
  if (!source->ReadAt(offset, 10, &header) || header.size() != 10)
    return false;
  const int version = header[3];
  const uint8_t flags = header[5];
  const uint64_t end = offset + 10 + SyncSafe(header.data() + 6);
  // Unsynchronised tags, version 2.2's compression, version 2.4's
  // extended header and footer (the library reads no frame after the one
  // and takes the other for audio) and unknown flags are not read here.
  if ((version == 2 && flags) || (version == 3 && (flags & 0xBF)) ||
      (version == 4 && flags)) {
    return false;
  }
  uint64_t begin = offset + 10;
  if (flags & 0x40) {
    std::vector<uint8_t> extended;
    if (!source->ReadAt(begin, 4, &extended) || extended.size() != 4)
      return false;
    begin += 4 + static_cast<uint64_t>(header_bytes::Be32(extended.data()));
    if (begin > end)
      return false;
  }
  FrameWalker walker(source, version);
  return walker.Walk(begin, end, tags);
}

bool ReadId3v1(TagSource* source, bool* present, FileTags* tags) {
  *present = false;
  if (source->size() < 128)
    return true;
  std::vector<uint8_t> tag;
  if (!source->ReadAt(source->size() - 128, 128, &tag) || tag.size() != 128)
    return false;
  if (memcmp(tag.data(), "TAG", 3) != 0)
    return true;
  *present = true;
  const bool has_track = tag[125] == 0 && tag[126] != 0;
  struct Field {
    size_t at;
    size_t size;
    std::wstring FileTags::*field;
  };
  const Field kFields[] = {
      {3, 30, &FileTags::title},
      {33, 30, &FileTags::performer},
      {63, 30, &FileTags::album},
      {93, 4, &FileTags::recorded_date},
      {97, has_track ? 28u : 30u, &FileTags::comment},
  };
  for (const Field& field : kFields) {
    std::wstring& value = tags->*field.field;
    if (!value.empty())
      continue;
    size_t end = field.at;
    while (end < field.at + field.size && tag[end] != 0)
      ++end;
    value.assign(tag.begin() + static_cast<ptrdiff_t>(field.at),
                 tag.begin() + static_cast<ptrdiff_t>(end));
  }
  if (has_track && tags->track_position.empty())
    tags->track_position = std::to_wstring(tag[126]);
  const int genre = tag[127];
  if (tags->genre.empty() && genre != 0xFF) {
    if (genre >= kGenreCount)
      return false;
    const char* name = kGenres[genre];
    tags->genre.assign(name, name + strlen(name));
  }
  return true;
}
