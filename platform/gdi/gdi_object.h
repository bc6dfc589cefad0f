// GDI objects of the layer (bitmaps, brushes, pens, fonts, regions, icons)
// live in the layer's one checked handle table (platform/DESIGN.md,
// "Handles") as ObjectType::kGdiObject; device contexts as
// ObjectType::kDeviceContext. Every GDI call runs under GdiLock(), one lock
// for the whole area: the objects, the device contexts and FreeType's faces
// are touched by one call at a time.

#ifndef PLATFORM_GDI_GDI_OBJECT_H_
#define PLATFORM_GDI_GDI_OBJECT_H_

#include <memory>
#include <mutex>

#include "platform/gdi.h"
#include "platform/kernel/handle_table.h"

namespace platform {
namespace gdi {

std::mutex& GdiLock();

enum class GdiKind { kBitmap, kBrush, kPen, kFont, kRegion, kIcon };

class GdiObject : public Object {
 public:
  explicit GdiObject(GdiKind kind)
      : Object(ObjectType::kGdiObject), kind_(kind) {}

  GdiKind kind() const { return kind_; }
  // Stock objects are never deleted.
  bool stock() const { return stock_; }
  void set_stock() { stock_ = true; }
  // How many device contexts hold the object selected; DeleteObject fails
  // while it is selected, as documented.
  int selected_count() const { return selected_count_; }
  void AddSelection() { ++selected_count_; }
  void RemoveSelection() { --selected_count_; }

 private:
  const GdiKind kind_;
  bool stock_ = false;
  int selected_count_ = 0;
};

// A new handle for the object (NULL when the table is full).
HGDIOBJ InsertObject(std::shared_ptr<GdiObject> object);

// The object of a live handle of that kind, or null.
std::shared_ptr<GdiObject> LookupObject(HGDIOBJ handle);
template <typename T>
std::shared_ptr<T> LookupObjectAs(HGDIOBJ handle, GdiKind kind) {
  std::shared_ptr<GdiObject> object = LookupObject(handle);
  if (!object || object->kind() != kind)
    return nullptr;
  return std::static_pointer_cast<T>(object);
}

// A solid brush, or the null brush (draws nothing).
class Brush : public GdiObject {
 public:
  Brush(bool null, COLORREF color)
      : GdiObject(GdiKind::kBrush), null_(null), color_(color) {}
  bool null() const { return null_; }
  COLORREF color() const { return color_; }

 private:
  const bool null_;
  const COLORREF color_;
};

// A cosmetic pen: solid lines of a width, or the null pen.
class Pen : public GdiObject {
 public:
  Pen(int style, int width, COLORREF color)
      : GdiObject(GdiKind::kPen), style_(style), width_(width), color_(color) {}
  int style() const { return style_; }
  int width() const { return width_; }
  COLORREF color() const { return color_; }

 private:
  const int style_;
  const int width_;
  const COLORREF color_;
};

// The 32-bit pixel GDI's non-alpha-aware drawing writes for a COLORREF:
// the colour with an alpha byte of 0.
inline uint32_t PixelOfColor(COLORREF color) {
  return (static_cast<uint32_t>(GetRValue(color)) << 16) |
         (static_cast<uint32_t>(GetGValue(color)) << 8) | GetBValue(color);
}
inline COLORREF ColorOfPixel(uint32_t pixel) {
  return RGB((pixel >> 16) & 0xFF, (pixel >> 8) & 0xFF, pixel & 0xFF);
}

}  // namespace gdi
}  // namespace platform

#endif  // PLATFORM_GDI_GDI_OBJECT_H_
