#include "common/pinyin.h"

#include "common/code_page_util.h"
#include "common/pinyin_table.h"

namespace {

// Row 0xA2, second byte 0xA1..0xFE: small Roman numerals, numbers with a
// full stop, in parentheses, circled, parenthesised ideographic numbers and
// Roman numerals; "" where the code is unassigned.
const char* const kNumberRow[94] = {
    "1",  "2",  "3",  "4",  "5",  "6",  "7",  "8",  "9",  "10", "",   "",
    "",   "",   "",   "",   "1",  "2",  "3",  "4",  "5",  "6",  "7",  "8",
    "9",  "10", "11", "12", "13", "14", "15", "16", "17", "18", "19", "20",
    "1",  "2",  "3",  "4",  "5",  "6",  "7",  "8",  "9",  "10", "11", "12",
    "13", "14", "15", "16", "17", "18", "19", "20", "1",  "2",  "3",  "4",
    "5",  "6",  "7",  "8",  "9",  "10", "",   "",   "1",  "2",  "3",  "4",
    "5",  "6",  "7",  "8",  "9",  "10", "",   "",   "1",  "2",  "3",  "4",
    "5",  "6",  "7",  "8",  "9",  "10", "11", "12", "",   ""};

// Row 0xA6: the Greek letters alpha to omega (capitals from 0xA1, small
// letters from 0xC1).
const char* const kGreek[24] = {"a", "b", "g", "d", "e",  "z",  "e",  "th",
                                "i", "k", "l", "m", "n",  "x",  "o",  "p",
                                "r", "s", "t", "u", "ph", "kh", "ps", "o"};

bool IsAsciiAlnum(unsigned char c) {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') ||
         (c >= 'A' && c <= 'Z');
}

}  // namespace

std::string GbkToPinyin(const std::string& gbk, int flags) {
  std::string out;
  if (flags < 0)
    return out;
  const bool whole = (flags & kPinyinWholeSyllables) != 0;
  const bool mark_unknown = (flags & kPinyinMarkUnknown) != 0;
  const bool keep_all = (flags & kPinyinKeepAllBytes) != 0;
  const size_t length = gbk.size();
  size_t i = 0;
  while (i < length) {
    unsigned char c = static_cast<unsigned char>(gbk[i]);
    // The byte after the last one reads as 0.
    unsigned char t =
        i + 1 < length ? static_cast<unsigned char>(gbk[i + 1]) : 0;
    if (c < 0x81 || t < 0x40) {
      if (keep_all || IsAsciiAlnum(c))
        out += static_cast<char>(c);
      ++i;
      continue;
    }
    i += 2;
    bool reading = true;
    if (c == 0xA2) {
      if (t >= 0xA1 && t <= 0xFE)
        out += kNumberRow[t - 0xA1];
      else
        reading = false;
    } else if (c == 0xA3) {
      // Full-width ASCII; codes outside its range have no reading.
      unsigned char ascii = static_cast<unsigned char>(t - 0x80);
      if (t < 0xA1 || t == 0xFF)
        reading = false;
      else if (keep_all || IsAsciiAlnum(ascii))
        out += static_cast<char>(ascii);
    } else if (c == 0xA6) {
      if (t >= 0xA1 && t <= 0xB8)
        out += kGreek[t - 0xA1];
      else if (t >= 0xC1 && t <= 0xD8)
        out += kGreek[t - 0xC1];
      // any other code of the row: nothing, not even "?"
    } else if (c == 0xFF || t == 0xFF) {
      reading = false;
    } else {
      int index = pinyin_table::kCharTable[c - 0x81][t - 0x40];
      if (index > 0 && index < pinyin_table::kSyllableCount) {
        const char* syllable = pinyin_table::kSyllables[index];
        if (whole)
          out += syllable;
        else
          out += syllable[0];
      } else {
        reading = false;
      }
    }
    if (!reading && mark_unknown)
      out += '?';
  }
  return out;
}

std::string GbkToPinyinUpper(const std::string& gbk) {
  std::string out = GbkToPinyin(
      gbk, kPinyinWholeSyllables | kPinyinMarkUnknown | kPinyinKeepAllBytes);
  for (char& c : out) {
    if (c >= 'a' && c <= 'z')
      c = static_cast<char>(c - 'a' + 'A');
  }
  return out;
}

std::string TextToPinyin(const std::wstring& text) {
  return GbkToPinyinUpper(WideToAnsi(text));
}
