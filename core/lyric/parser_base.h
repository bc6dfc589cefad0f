// A reader of one lyric file format: the file's text, then the lyric.

#ifndef CORE_LYRIC_PARSER_BASE_H_
#define CORE_LYRIC_PARSER_BASE_H_

#include <memory>
#include <string>

namespace qirvo {

class Lyric;

class ParserBase {
 public:
  virtual ~ParserBase() {}

  // The file's text; empty when it can't be read.
  virtual std::wstring ReadFile(const std::wstring& path) = 0;
  // Null when the text has no non-empty line.
  virtual std::shared_ptr<Lyric> ParseText(const std::wstring& text) = 0;
};

}  // namespace qirvo

#endif  // CORE_LYRIC_PARSER_BASE_H_
