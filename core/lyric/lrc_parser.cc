/*
 * Turns the bytes of a lyric file into a Lyric. ReadFile loads and decodes them to wide text, and
 * ParseText cuts that text at line feeds into timed lines and header fields. ParseLineUnits is the
 * virtual step for the text behind a time tag, so a derived parser can split it into several units
 * while the rest stays shared. Durations come last, in FinishLines, because a line ends where the
 * next one starts. A file that cannot be read gives empty text, and text without a non-empty line
 * gives a null lyric.
 */
#include "core/lyric/lrc_parser.h"

#include "base/string_number_conversions.h"
#include "common/code_page_util.h"
#include "common/file_rw.h"
#include "core/lyric/lyric_patterns.h"

namespace qirvo {

namespace {

std::wstring DecodeUtf16(const std::string& bytes, size_t from, bool little) {
  std::wstring text;
  text.reserve((bytes.size() - from + 1) / 2);
  for (size_t i = from; i < bytes.size(); i += 2) {
    const uint8_t first = static_cast<uint8_t>(bytes[i]);
    // An odd last byte stands alone, its other half zero.
    const uint8_t second =
        i + 1 < bytes.size() ? static_cast<uint8_t>(bytes[i + 1]) : 0;
    const wchar_t unit = little ? (second << 8 | first) : (first << 8 | second);
    if (unit == 0)
      break;
    // Joins a surrogate pair into one wide character, which needs a 32-bit wchar_t: 0xD83D then
    // 0xDE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600. A half without its partner is kept as
    // it stands.
    if (unit >= 0xDC00 && unit <= 0xDFFF && !text.empty() &&
        text.back() >= 0xD800 && text.back() <= 0xDBFF) {
      text.back() = 0x10000 + ((text.back() - 0xD800) << 10) + (unit - 0xDC00);
      continue;
    }
    text.push_back(unit);
  }
  return text;
}

// Valid UTF-8, allowing a sequence cut by the read limit at the end.
bool LooksLikeUtf8(const std::string& bytes) {
  size_t i = 0;
  while (i < bytes.size()) {
    const uint8_t lead = static_cast<uint8_t>(bytes[i]);
    size_t follow;
    if (lead < 0x80)
      follow = 0;
    else if (lead >= 0xC2 && lead <= 0xDF)
      follow = 1;
    else if (lead >= 0xE0 && lead <= 0xEF)
      follow = 2;
    else if (lead >= 0xF0 && lead <= 0xF4)
      follow = 3;
    else
      return false;
    for (size_t k = 1; k <= follow; ++k) {
      // The read limit can cut off the last follow bytes; refusing them would send the whole file
      // to the GBK branch.
      if (i + k >= bytes.size())
        return true;
      if ((static_cast<uint8_t>(bytes[i + k]) & 0xC0) != 0x80)
        return false;
    }
    i += follow + 1;
  }
  return true;
}

bool HasPrefix(const std::string& bytes, const char* prefix, size_t length) {
  return bytes.size() >= length && bytes.compare(0, length, prefix) == 0;
}

}  // namespace

LrcParser::LrcParser() = default;

// static
std::wstring LrcParser::DecodeText(const std::string& bytes) {
  // The marks are tested before zero bytes are looked for, since big-endian text with ASCII
  // characters holds zero bytes too.
  if (HasPrefix(bytes, "\xFF\xFE", 2))
    return DecodeUtf16(bytes, 2, true);
  if (HasPrefix(bytes, "\xFE\xFF", 2))
    return DecodeUtf16(bytes, 2, false);
  std::string narrow = bytes;
  if (HasPrefix(bytes, "\xEF\xBB\xBF", 3)) {
    narrow = bytes.substr(3);
  } else if (bytes.find('\0') != std::string::npos) {
    return DecodeUtf16(bytes, 0, true);
  }
  narrow = narrow.substr(0, narrow.find('\0'));
  // GBK text tends to fail this test: D4 C2, one GBK character, is refused because C2 is no follow
  // byte.
  if (LooksLikeUtf8(narrow))
    return Utf8ToWide(narrow);
  return MultiByte936ToWide(narrow);
}

std::wstring LrcParser::ReadFile(const std::wstring& path) {
  velk::FileRW file(path, true, false);
  if (!file.IsOpen())
    return std::wstring();
  const int64_t size = file.GetSize();
  if (size <= 0)
    return std::wstring();
  std::string bytes(static_cast<size_t>(std::min<int64_t>(size, kMaxFileBytes)),
                    '\0');
  const int64_t read = file.Read(&bytes[0], bytes.size());
  if (read <= 0)
    return std::wstring();
  // After a short read the unread tail is still zeros, and DecodeText would take those for a sign
  // of UTF-16LE.
  bytes.resize(static_cast<size_t>(read));
  return DecodeText(bytes);
}

std::shared_ptr<Lyric> LrcParser::ParseText(const std::wstring& text) {
  std::shared_ptr<Lyric> lyric;
  size_t begin = 0;
  while (begin <= text.size()) {
    size_t end = text.find(L'\n', begin);
    if (end == std::wstring::npos)
      end = text.size();
    const std::wstring line = text.substr(begin, end - begin);
    begin = end + 1;
    if (line.empty())
      continue;
    // Made at the first non-empty line of whatever kind, so a lone CR already gives an empty lyric
    // while bare line feeds give null.
    if (!lyric) {
      lyric = std::make_shared<Lyric>();
      lyric->kind = kind_;
    }
    // A line that starts with a time tag is a lyric line whatever it ends
    // in: the writer writes any text after the tags, "[ar:]" included.
    LyricTimeTag tag;
    std::wstring rest;
    if (MatchLyricTime(line, &tag, &rest)) {
      auto timed = std::make_shared<LyricLine>();
      timed->start = tag.Milliseconds();
      timed->duration = ParseLineUnits(rest, &timed->units);
      lyric->lines.push_back(timed);
      continue;
    }
    std::wstring key;
    std::wstring value;
    if (MatchLyricHeader(line, &key, &value)) {
      int number = 0;
      if (key == L"id") {
        lyric->id = value;
      } else if (key == L"ar") {
        lyric->artist = value;
      } else if (key == L"ti") {
        lyric->title = value;
      } else if (key == L"by") {
        lyric->maker = value;
      } else if (key == L"hash") {
        lyric->hash = value;
      } else if (key == L"sign") {
        lyric->sign = value;
      } else if (key == L"al") {
        lyric->album = value;
      } else if (key == L"total") {
        base::StringToInt16(value, &number);
        lyric->total = number;
      } else if (key == L"offset") {
        // The return value is not looked at: number keeps what was parsed, so 12ms gives 12 and
        // abc gives 0.
        base::StringToInt16(value, &number);
        lyric->offset = number;
      }
    }
  }
  if (lyric)
    FinishLines(lyric.get());
  return lyric;
}

int32_t LrcParser::ParseLineUnits(
    const std::wstring& text,
    std::vector<std::shared_ptr<LyricUnit>>* units) {
  // The duration stays 0 here; FinishLines fills it in for the line and this one unit.
  auto unit = std::make_shared<LyricUnit>();
  unit->text = text;
  units->push_back(unit);
  return 0;
}

// static
void LrcParser::FinishLines(Lyric* lyric) {
  std::vector<std::shared_ptr<LyricLine>>& lines = lyric->lines;
  for (size_t i = 0; i + 1 < lines.size(); ++i) {
    LyricLine& line = *lines[i];
    // Lines of several units keep the duration ParseLineUnits returned.
    if (line.units.size() != 1)
      continue;
    // Lines out of time order get negative durations; nothing sorts them.
    line.duration = lines[i + 1]->start - line.start;
    line.units[0]->duration = line.duration;
  }
  if (!lines.empty()) {
    LyricLine& last = *lines.back();
    // Set even for a line of several units, which then keep their own durations.
    last.duration = kLastLineDuration;
    if (last.units.size() == 1)
      last.units[0]->duration = kLastLineDuration;
  }
}

}  // namespace qirvo
