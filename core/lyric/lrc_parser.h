// Reads LRC files (timed by line); the TRC reader derives from it and only
// splits a line's text differently.
//
// Files are read up to 100 KiB. Lyric files arrive in several encodings: a
// byte order mark decides (UTF-16LE, UTF-16BE, UTF-8) and is dropped;
// without one, zero bytes mean UTF-16LE (downloaded lyrics are saved so),
// valid UTF-8 means UTF-8, anything else is GBK.

#ifndef CORE_LYRIC_LRC_PARSER_H_
#define CORE_LYRIC_LRC_PARSER_H_

#include <stddef.h>
#include <stdint.h>

#include <memory>
#include <string>
#include <vector>

#include "core/lyric/lyric.h"
#include "core/lyric/parser_base.h"

namespace qirvo {

class LrcParser : public ParserBase {
 public:
  // Bytes of a file that are read; the rest is ignored.
  static const size_t kMaxFileBytes = 102400;
  // Duration of the last line, which no next line ends.
  static const int32_t kLastLineDuration = 10000;

  LrcParser();

  std::wstring ReadFile(const std::wstring& path) override;
  std::shared_ptr<Lyric> ParseText(const std::wstring& text) override;

  // Appends the units of a timed line's |text| and returns the line's
  // duration (0 when the next line decides it).
  virtual int32_t ParseLineUnits(
      const std::wstring& text,
      std::vector<std::shared_ptr<LyricUnit>>* units);

  // The text of a file's first bytes, up to the first U+0000.
  static std::wstring DecodeText(const std::string& bytes);

  int32_t kind() const { return kind_; }

 protected:
  int32_t kind_ = kLyricKindLrc;

 private:
  // Lines with one unit last until the next line starts; the last line
  // lasts kLastLineDuration.
  static void FinishLines(Lyric* lyric);
};

}  // namespace qirvo

#endif  // CORE_LYRIC_LRC_PARSER_H_
