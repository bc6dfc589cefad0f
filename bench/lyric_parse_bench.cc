// Parsing a large lyric file: the program's readers (hand-matched lines)
// against a plain reader that splits lines and applies the format's own
// regular expressions with std::wregex, on the same text in the same run.
// Both must find the same lines. Prints milliseconds per file and the ratio.
//
// Usage: lyric_parse_bench [rounds]

#include <stdio.h>
#include <stdlib.h>

#include <chrono>
#include <regex>
#include <string>
#include <vector>

#include "core/lyric/lrc_parser.h"
#include "core/lyric/trc_parser.h"

namespace {

// About 100 KiB of UTF-16: headers, lines with one or two time tags,
// Chinese and Latin text; word-timed when |trc|.
std::wstring MakeLyricText(bool trc) {
  std::wstring text =
      L"[ti:\u6708\u4eae]\r\n[ar:Singer]\r\n[al:Album]\r\n"
      L"[by:maker]\r\n[offset:-250]\r\n";
  // The size is tested before each line, so the last line is whole and the text ends slightly past
  // 51000 characters.
  for (int i = 0; text.size() < 51000; ++i) {
    wchar_t tag[64];
    const int ms = i * 2370;
    // The last field is in hundredths: i = 30 gives ms = 71100 and the tag [01:11.10].
    swprintf(tag, 64, L"[%02d:%02d.%02d]", ms / 60000, ms / 1000 % 60,
             ms % 1000 / 10);
    text += tag;
    if (i % 5 == 0)
      text += L"[00:00.00]";
    if (trc) {
      // Seven timed pieces, whose durations add 2050 to the checksum for each line.
      text +=
          L"<300>\u6708<250>\u4eae<400>\u4ee3<300>\u8868<250>\u6211 "
          L"<200>the<350>moon";
    } else {
      text += L"\u6708\u4eae\u4ee3\u8868\u6211\u7684\u5fc3 the moon " +
              std::to_wstring(i);
    }
    text += L"\r\n";
  }
  return text;
}

// The peer: split, then the regular expressions, compiled once.
size_t RegexParse(const std::wstring& text, bool trc, int64_t* checksum) {
  // Static, so the patterns are compiled on the first call, which main makes before it starts the
  // clock.
  static const std::wregex header(
      L".*\\[((id)|(al)|(ar)|(ti)|(by)|(hash)|(total)|(sign)|(offset)|"
      L"(album)):(.*)\\][\\r\\n]*$",
      std::regex::ECMAScript | std::regex::icase);
  // A repeated group keeps only its last match: for [00:11.85][00:00.00] groups 3 to 5 hold the
  // second tag, and the line counts once.
  static const std::wregex time(
      L"^((\\[(\\d{1,3}):(\\d{1,2})\\.(\\d{1,3})\\])+)(.*)[\\r\\n]*$",
      std::regex::ECMAScript | std::regex::icase);
  static const std::wregex piece(L"\\<(\\d+?)\\>([^<]*)");
  size_t lines = 0;
  size_t begin = 0;
  while (begin < text.size()) {
    size_t end = text.find(L'\n', begin);
    if (end == std::wstring::npos)
      end = text.size();
    const std::wstring line = text.substr(begin, end - begin);
    begin = end + 1;
    std::wsmatch match;
    // The split leaves the \r on the line; the patterns take it with their trailing [\r\n]*.
    // Headers are skipped, so the offset value is not applied here.
    if (line.empty() || std::regex_match(line, match, header))
      continue;
    if (!std::regex_search(line, match, time))
      continue;
    // The digits after the dot are added as they stand: [00:02.37] adds 2037 to the checksum.
    ++lines;
    *checksum +=
        (std::stoi(match[3].str()) * 60 + std::stoi(match[4].str())) * 1000 +
        std::stoi(match[5].str());
    if (trc) {
      // A named copy, because the regex iterator keeps pointing into the string while it runs.
      const std::wstring rest = match[6].str();
      for (std::wsregex_iterator it(rest.begin(), rest.end(), piece), stop;
           it != stop; ++it) {
        *checksum += std::stoi((*it)[1].str());
      }
    }
  }
  return lines;
}

// Sums line starts and unit durations so that the result can be compared with RegexParse's.
size_t OwnParse(qirvo::LrcParser* parser,
                const std::wstring& text,
                int64_t* checksum) {
  std::shared_ptr<qirvo::Lyric> lyric = parser->ParseText(text);
  for (const auto& line : lyric->lines) {
    *checksum += line->start;
    // Durations count only when a line is split into several units, as the peer adds them only for
    // word-timed text.
    if (line->units.size() > 1) {
      for (const auto& unit : line->units)
        *checksum += unit->duration;
    }
  }
  return lyric->lines.size();
}

template <typename F>
double MillisecondsPerRound(int rounds, F f) {
  const auto start = std::chrono::steady_clock::now();
  for (int i = 0; i < rounds; ++i)
    f();
  const std::chrono::duration<double, std::milli> spent =
      std::chrono::steady_clock::now() - start;
  return spent.count() / rounds;
}

}  // namespace

int main(int argc, char** argv) {
  const int rounds = argc > 1 ? atoi(argv[1]) : 20;
  int failures = 0;
  for (bool trc : {false, true}) {
    const std::wstring text = MakeLyricText(trc);
    qirvo::LrcParser lrc;
    qirvo::TrcParser trc_parser;
    qirvo::LrcParser* parser = trc ? &trc_parser : &lrc;
    int64_t own_sum = 0;
    int64_t peer_sum = 0;
    // One untimed run of each reader comes first: timings mean something only if line counts and
    // checksums agree.
    const size_t own_lines = OwnParse(parser, text, &own_sum);
    const size_t peer_lines = RegexParse(text, trc, &peer_sum);
    if (own_lines != peer_lines || own_sum != peer_sum) {
      fprintf(stderr, "%s: readers disagree (%zu/%zu lines)\n",
              trc ? "TRC" : "LRC", own_lines, peer_lines);
      ++failures;
      // A disagreement prints no timings for this format but lets the other one run; the exit code
      // is then 1.
      continue;
    }
    int64_t sink = 0;
    const double own =
        MillisecondsPerRound(rounds, [&] { OwnParse(parser, text, &sink); });
    const double peer =
        MillisecondsPerRound(rounds, [&] { RegexParse(text, trc, &sink); });
    // The size counts two bytes a character, whatever wchar_t takes. A ratio above 1 means the
    // program's reader is faster.
    printf(
        "%s file of %zu KiB, %zu lines: own readers %.2f ms, std::wregex "
        "line reader %.2f ms, ratio %.1fx\n",
        trc ? "TRC" : "LRC", text.size() * 2 / 1024, own_lines, own, peer,
        peer / own);
  }
  return failures ? 1 : 0;
}
