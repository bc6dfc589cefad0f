/*
 * Turns a lyric file into a Lyric with the parser that fits its extension. Parsers are created on
 * first use and kept for later files. One index selects the extension, the cached parser and the
 * lyric kind, so kExtensions must follow the order of the kind values.
 */
#include "core/lyric/lyric_parser.h"

#include "base/file_path.h"
#include "core/lyric/lrc_parser.h"
#include "core/lyric/trc_parser.h"

namespace qirvo {

const wchar_t* const LyricParser::kExtensions[2] = {L".lrc", L".trc"};

LyricParser::LyricParser() = default;

LyricParser::~LyricParser() = default;

std::shared_ptr<Lyric> LyricParser::Parse(const std::wstring& path) {
  const std::wstring extension = FilePath(path).Extension();
  for (size_t index = 0; index < 2; ++index) {
    // The comparison is exact, so "a.LRC" matches neither entry and gives null.
    if (extension != kExtensions[index])
      continue;
    std::shared_ptr<ParserBase> parser = GetParser(index);
    const std::wstring text = parser->ReadFile(path);
    // An empty text ends here as null and never reaches the parser.
    if (text.empty())
      return nullptr;
    return parser->ParseText(text);
  }
  return nullptr;
}

std::shared_ptr<ParserBase> LyricParser::GetParser(size_t index) {
  if (!parsers_[index])
    parsers_[index] = CreateParser(index);
  return parsers_[index];
}

// static
std::shared_ptr<ParserBase> LyricParser::CreateParser(size_t index) {
  if (index == kLyricKindLrc)
    return std::make_shared<LrcParser>();
  if (index == kLyricKindTrc)
    return std::make_shared<TrcParser>();
  return nullptr;
}

// static
std::shared_ptr<Lyric> LyricParser::CreateDefaultLyric() {
  auto lyric = std::make_shared<Lyric>();
  lyric->kind = kLyricKindTrc;
  // The two lines follow each other without a gap: 500 to 10500, then 10500 to 20500.
  int32_t start = 500;
  for (int i = 0; i < 2; ++i) {
    auto line = std::make_shared<LyricLine>();
    auto unit = std::make_shared<LyricUnit>();
    unit->duration = 10000;
    unit->text = L"\u597d\u97f3\u8d28\uff0c\u5c31\u5728Qirvo";
    line->start = start;
    line->duration = unit->duration;
    line->units.push_back(unit);
    lyric->lines.push_back(line);
    start += unit->duration;
  }
  return lyric;
}

}  // namespace qirvo
