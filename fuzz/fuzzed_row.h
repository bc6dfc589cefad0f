// A table row of fuzzed values, as a store another version of the program
// (or a damaged file) may hold: each column null, an integer, a real or
// text, whatever type the reader expects there.

#ifndef FUZZ_FUZZED_ROW_H_
#define FUZZ_FUZZED_ROW_H_

#include <stddef.h>
#include <stdint.h>

#include "fuzz_input.h"
#include "sql/statement.h"

namespace fuzz {

// Binds |columns| values taken from |in| to |insert|; texts are at most
// |text_limit| bytes.
inline void BindFuzzedValues(FuzzInput* in,
                             sql::Statement* insert,
                             int columns,
                             size_t text_limit) {
  for (int column = 0; column < columns; ++column) {
    switch (in->Take<uint8_t>() % 4) {
      case 0:
        insert->BindNull(column);
        break;
      case 1:
        insert->BindInt64(column, in->Take<int64_t>());
        break;
      case 2:
        insert->BindDouble(column, in->Take<double>());
        break;
      default:
        insert->BindString(column, in->TakeBytes(text_limit));
        break;
    }
  }
}

}  // namespace fuzz

#endif  // FUZZ_FUZZED_ROW_H_
