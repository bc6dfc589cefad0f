// Reads TRC files: LRC lines whose text is a run of "<ms>piece", one unit
// per piece, each starting where the one before it ended.

#ifndef CORE_LYRIC_TRC_PARSER_H_
#define CORE_LYRIC_TRC_PARSER_H_

#include "core/lyric/lrc_parser.h"

namespace qirvo {

class TrcParser : public LrcParser {
 public:
  TrcParser();

  int32_t ParseLineUnits(
      const std::wstring& text,
      std::vector<std::shared_ptr<LyricUnit>>* units) override;
};

}  // namespace qirvo

#endif  // CORE_LYRIC_TRC_PARSER_H_
