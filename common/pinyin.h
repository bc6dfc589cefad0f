// Romanises Chinese text into pinyin letters, for ordering and matching song
// names.

#ifndef COMMON_PINYIN_H_
#define COMMON_PINYIN_H_

#include <string>

// Flags of GbkToPinyin.
enum PinyinFlags {
  kPinyinWholeSyllables = 1,  // else each syllable's first letter
  kPinyinMarkUnknown = 2,     // "?" for a character without a reading
  kPinyinKeepAllBytes = 4,    // else only ASCII letters and digits remain
};

// |gbk| is code page 936 text; the result is ASCII. Negative flags give an
// empty text.
std::string GbkToPinyin(const std::string& gbk, int flags);
// All flags, letters upper-cased.
std::string GbkToPinyinUpper(const std::string& gbk);
// The text in the ANSI code page, romanised with GbkToPinyinUpper.
std::string TextToPinyin(const std::wstring& text);

#endif  // COMMON_PINYIN_H_
