// The lyric readers over a file's bytes: text decoding, both line formats,
// and the writer's text of what was read, which must read back to the same
// lines.

#include <stddef.h>
#include <stdint.h>

#include <string>

#include "core/lyric/lrc_parser.h"
#include "core/lyric/lyric_writer.h"
#include "core/lyric/trc_parser.h"

namespace {

void Check(qirvo::LrcParser* parser, const std::wstring& text) {
  std::shared_ptr<qirvo::Lyric> lyric = parser->ParseText(text);
  if (!lyric)
    return;
  lyric->GetEndTime();
  for (const auto& line : lyric->lines) {
    if (line->start < 0)
      __builtin_trap();
  }
  std::shared_ptr<qirvo::Lyric> again =
      parser->ParseText(qirvo::FormatLyricText(*lyric));
  if (!again || again->lines.size() != lyric->lines.size())
    __builtin_trap();
  for (size_t i = 0; i < lyric->lines.size(); ++i) {
    if (again->lines[i]->start != lyric->lines[i]->start)
      __builtin_trap();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > qirvo::LrcParser::kMaxFileBytes)
    size = qirvo::LrcParser::kMaxFileBytes;
  const std::wstring text = qirvo::LrcParser::DecodeText(
      std::string(reinterpret_cast<const char*>(data), size));
  qirvo::LrcParser lrc;
  qirvo::TrcParser trc;
  Check(&lrc, text);
  Check(&trc, text);
  return 0;
}
