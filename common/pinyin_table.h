// The generated romanisation table (tools/pinyin_table_gen): the syllable
// list and the reading index of every two-byte GBK code.

#ifndef COMMON_PINYIN_TABLE_H_
#define COMMON_PINYIN_TABLE_H_

#include <stdint.h>

namespace pinyin_table {

// Lower-case syllables without tones, alphabetical; entry 0 is "".
extern const char* const kSyllables[];
extern const int kSyllableCount;
// [first byte - 0x81][second byte - 0x40]: index into kSyllables, 0 for a
// code without a reading.
extern const uint16_t kCharTable[126][191];
extern const int kCodesWithReading;

}  // namespace pinyin_table

#endif  // COMMON_PINYIN_TABLE_H_
