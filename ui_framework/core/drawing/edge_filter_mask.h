// A 3 x 3 edge filter over an 8-bit coverage mask: only the edges of what
// the mask covers keep coverage (outlined text draws its outline from it).

#ifndef UI_FRAMEWORK_CORE_DRAWING_EDGE_FILTER_MASK_H_
#define UI_FRAMEWORK_CORE_DRAWING_EDGE_FILTER_MASK_H_

#include <stdint.h>

#include <vector>

#include "platform/types.h"

namespace velk_ui {

// In place, |size.cx| x |size.cy| bytes row by row: every inner pixel
// becomes (|left - right| + |lower left - upper right| + |upper left -
// lower right|) / 4 of the input; border rows and columns keep their
// values. A mask smaller than |size| is left alone.
void EdgeFilterMask(std::vector<uint8_t>* mask, SIZE size);

}  // namespace velk_ui

#endif  // UI_FRAMEWORK_CORE_DRAWING_EDGE_FILTER_MASK_H_
