/*
 * Builds the stock objects and hands out their handles by index. The first request, from
 * StockObject or DefaultBitmap, builds the whole table; later ones read the same table, so a given
 * index gives the same handle each time.
 */
#include "platform/gdi/stock_objects.h"

#include <string.h>

#include <memory>

#include "platform/gdi/bitmap.h"
#include "platform/gdi/font.h"
#include "platform/gdi/gdi_object.h"

namespace platform {
namespace gdi {

namespace {

// One slot for each index up to DEFAULT_GUI_FONT, the highest one filled below.
constexpr int kStockCount = DEFAULT_GUI_FONT + 1;

HGDIOBJ MakeStock(std::shared_ptr<GdiObject> object) {
  // Marked before it is inserted, so no handle exists for an object that is not yet marked as
  // stock.
  object->set_stock();
  return InsertObject(std::move(object));
}

std::shared_ptr<Font> StockFont() {
  LOGFONTW logfont = {};
  logfont.lfHeight = -12;
  logfont.lfWeight = FW_NORMAL;
  wcscpy(logfont.lfFaceName, L"Tahoma");
  return std::make_shared<Font>(logfont);
}

struct StockTable {
  // Slots the constructor does not fill stay null, and StockObject returns that null for them.
  HGDIOBJ objects[kStockCount] = {};
  HGDIOBJ default_bitmap = nullptr;

  StockTable() {
    objects[WHITE_BRUSH] =
        MakeStock(std::make_shared<Brush>(false, RGB(255, 255, 255)));
    objects[LTGRAY_BRUSH] =
        MakeStock(std::make_shared<Brush>(false, RGB(192, 192, 192)));
    objects[GRAY_BRUSH] =
        MakeStock(std::make_shared<Brush>(false, RGB(128, 128, 128)));
    objects[DKGRAY_BRUSH] =
        MakeStock(std::make_shared<Brush>(false, RGB(64, 64, 64)));
    objects[BLACK_BRUSH] = MakeStock(std::make_shared<Brush>(false, 0));
    objects[NULL_BRUSH] = MakeStock(std::make_shared<Brush>(true, 0));
    objects[WHITE_PEN] =
        MakeStock(std::make_shared<Pen>(PS_SOLID, 1, RGB(255, 255, 255)));
    objects[BLACK_PEN] = MakeStock(std::make_shared<Pen>(PS_SOLID, 1, 0));
    objects[NULL_PEN] = MakeStock(std::make_shared<Pen>(PS_NULL, 1, 0));
    objects[SYSTEM_FONT] = MakeStock(StockFont());
    objects[DEFAULT_GUI_FONT] = MakeStock(StockFont());
    default_bitmap = MakeStock(Bitmap::Create(1, 1, 1, false, false));
  }
};

StockTable& Stock() {
  // Never destroyed: stock handles stay valid until the process ends.
  static StockTable* table = new StockTable();
  return *table;
}

}  // namespace

HGDIOBJ StockObject(int index) {
  if (index < 0 || index >= kStockCount)
    return nullptr;
  return Stock().objects[index];
}

HGDIOBJ DefaultBitmap() {
  return Stock().default_bitmap;
}

}  // namespace gdi
}  // namespace platform
