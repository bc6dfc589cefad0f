// The front end of lyric reading: picks the reader by the file's extension
// (".lrc" line-timed, ".trc" word-timed, compared exactly) and keeps each
// reader once made. One front end per thread that parses.

#ifndef CORE_LYRIC_LYRIC_PARSER_H_
#define CORE_LYRIC_LYRIC_PARSER_H_

#include <memory>
#include <string>

#include "core/lyric/lyric.h"
#include "core/lyric/parser_base.h"

namespace qirvo {

class LyricParser {
 public:
  // Indexed by the parser kind.
  static const wchar_t* const kExtensions[2];

  LyricParser();
  virtual ~LyricParser();

  // Null for an unknown extension, an unreadable or empty file, or a text
  // without a non-empty line.
  std::shared_ptr<Lyric> Parse(const std::wstring& path);

  // The placeholder the lyric settings preview: two word-timed lines.
  static std::shared_ptr<Lyric> CreateDefaultLyric();

 private:
  std::shared_ptr<ParserBase> GetParser(size_t index);
  static std::shared_ptr<ParserBase> CreateParser(size_t index);

  std::shared_ptr<ParserBase> parsers_[2];
};

}  // namespace qirvo

#endif  // CORE_LYRIC_LYRIC_PARSER_H_
