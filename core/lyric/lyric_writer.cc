/*
 * Turns a lyric into text, encodes it as little-endian UTF-16 and writes it behind a byte order
 * mark in a single call. The header lines are produced for any lyric, the timed lines only for the
 * two known kinds.
 */
#include "core/lyric/lyric_writer.h"

#include <stdio.h>

#include <algorithm>

#include "common/file_rw.h"

namespace qirvo {

namespace {

std::wstring TimeTag(int32_t start) {
  // Tags hold at most three digits of minutes; the latest readable time,
  // [999:99.999], carries the rest in the seconds.
  const int32_t minutes = std::min(start / 60000, 999);
  const int32_t seconds = start / 1000 - minutes * 60;
  const int32_t fraction = start - (minutes * 60 + seconds) * 1000;
  wchar_t tag[48];
  // Two digits are a minimum width, not a scale: 65007 becomes "[01:05.07]" and 65340
  // "[01:05.340]". The reader takes the fraction as plain milliseconds, so both come back exact.
  swprintf(tag, sizeof(tag) / sizeof(tag[0]), L"[%02d:%02d.%02d]", minutes,
           seconds, fraction);
  return tag;
}

}  // namespace

std::string EncodeUtf16Le(const std::wstring& text) {
  std::string out;
  std::string* bytes = &out;
  // Emits the low byte first by shifting, whatever the byte order of the machine.
  auto unit = [bytes](uint32_t value) {
    bytes->push_back(static_cast<char>(value & 0xFF));
    bytes->push_back(static_cast<char>((value >> 8) & 0xFF));
  };
  for (wchar_t c : text) {
    const uint32_t value = static_cast<uint32_t>(c);
    if (value > 0xFFFF && value <= 0x10FFFF) {
      unit(0xD800 + ((value - 0x10000) >> 10));
      unit(0xDC00 + ((value - 0x10000) & 0x3FF));
    } else if (value > 0x10FFFF) {
      // Beyond the Unicode range, so the replacement character stands in.
      unit(0xFFFD);
    } else {
      unit(value);
    }
  }
  return out;
}

std::wstring FormatLyricText(const Lyric& lyric) {
  std::wstring text;
  text += L"[ti:" + lyric.title + L"]\r\n";
  text += L"[ar:" + lyric.artist + L"]\r\n";
  text += L"[al:" + lyric.album + L"]\r\n";
  text += L"[total:" + std::to_wstring(lyric.total) + L"]\r\n";
  text += L"[offset:" + std::to_wstring(lyric.offset.load()) + L"]\r\n";
  text += L"[by:" + lyric.maker + L"]\r\n";
  if (lyric.kind != kLyricKindLrc && lyric.kind != kLyricKindTrc)
    return text;
  for (const std::shared_ptr<LyricLine>& line : lyric.lines) {
    text += TimeTag(line->start);
    if (lyric.kind == kLyricKindTrc) {
      // Unit offsets are not written. The reader rebuilds them by adding up durations, so
      // "<300>a<200>b" puts "b" at 300, and a gap between units would be lost.
      for (const std::shared_ptr<LyricUnit>& unit : line->units)
        text += L"<" + std::to_wstring(unit->duration) + L">" + unit->text;
    } else if (!line->units.empty()) {
      // Only the first unit is written for a line-timed lyric.
      text += line->units[0]->text;
    }
    text += L"\r\n";
  }
  return text;
}

// |lyric| must not be null; it is dereferenced without a check.
bool WriteLyricText(const std::shared_ptr<Lyric>& lyric,
                    const std::wstring& path) {
  std::string bytes("\xFF\xFE", 2);
  bytes += EncodeUtf16Le(FormatLyricText(*lyric));
  velk::FileRW file(path, false, true);
  if (!file.IsOpen())
    return false;
  // A short write counts as a failure.
  return file.Write(bytes.data(), bytes.size()) ==
         static_cast<int64_t>(bytes.size());
}

}  // namespace qirvo
