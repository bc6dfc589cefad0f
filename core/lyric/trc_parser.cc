#include "core/lyric/trc_parser.h"

#include "core/lyric/lyric_patterns.h"

namespace qirvo {

TrcParser::TrcParser() {
  kind_ = kLyricKindTrc;
}

int32_t TrcParser::ParseLineUnits(
    const std::wstring& text,
    std::vector<std::shared_ptr<LyricUnit>>* units) {
  int32_t position = 0;
  ForEachTrcPiece(text, [&](int32_t duration, std::wstring piece) {
    auto unit = std::make_shared<LyricUnit>();
    unit->offset = position;
    unit->duration = duration;
    unit->text = std::move(piece);
    units->push_back(unit);
    position = SaturatedAdd(position, duration);
  });
  // The pieces follow one another, so the line lasts until the last ends.
  return position;
}

}  // namespace qirvo
