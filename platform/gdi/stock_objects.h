// The stock objects: brushes, pens and fonts GetStockObject hands out, and
// the 1x1 monochrome bitmap every new memory device context starts with.
// Made at first use and kept for the life of the process.

#ifndef PLATFORM_GDI_STOCK_OBJECTS_H_
#define PLATFORM_GDI_STOCK_OBJECTS_H_

#include "platform/gdi.h"

namespace platform {
namespace gdi {

// NULL for an index without a stock object.
HGDIOBJ StockObject(int index);
HGDIOBJ DefaultBitmap();

}  // namespace gdi
}  // namespace platform

#endif  // PLATFORM_GDI_STOCK_OBJECTS_H_
