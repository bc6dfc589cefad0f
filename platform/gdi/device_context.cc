/*
 * Keeps a DC's selected objects and their selection counts in step. The constructor puts stock
 * objects into the brush, pen and font slots through Select, later Select calls swap one slot at a
 * time and hand back the handle that was there, and the destructor gives back the counts still
 * held. A memory DC draws into whichever bitmap is selected; the other kinds keep the surface they
 * were built with.
 */
#include "platform/gdi/device_context.h"

#include "platform/gdi/font.h"
#include "platform/gdi/stock_objects.h"

namespace platform {
namespace gdi {

DeviceContext::DeviceContext(Kind kind,
                             HWND hwnd,
                             std::shared_ptr<Bitmap> surface)
    : Object(ObjectType::kDeviceContext), kind_(kind), hwnd_(hwnd) {
  Select(StockObject(WHITE_BRUSH), LookupObject(StockObject(WHITE_BRUSH)));
  Select(StockObject(BLACK_PEN), LookupObject(StockObject(BLACK_PEN)));
  Select(StockObject(SYSTEM_FONT), LookupObject(StockObject(SYSTEM_FONT)));
  // A memory DC counts its bitmap as selected, while a window or desktop surface is stored without
  // a count. The destructor makes the same distinction.
  if (kind == Kind::kMemory) {
    Select(DefaultBitmap(), LookupObject(DefaultBitmap()));
  } else {
    surface_ = std::move(surface);
  }
}

DeviceContext::~DeviceContext() {
  for (GdiObject* object : std::initializer_list<GdiObject*>{
           brush_.get(), pen_.get(), font_.get()}) {
    if (object)
      object->RemoveSelection();
  }
  if (kind_ == Kind::kMemory && surface_)
    surface_->RemoveSelection();
}

HGDIOBJ DeviceContext::Select(HGDIOBJ handle,
                              const std::shared_ptr<GdiObject>& object) {
  HGDIOBJ previous = nullptr;
  switch (object->kind()) {
    case GdiKind::kBitmap: {
      // Only memory DCs select bitmaps, and a bitmap is in one DC at a time.
      if (kind_ != Kind::kMemory)
        return nullptr;
      auto bitmap = std::static_pointer_cast<Bitmap>(object);
      // Has to come before the count check, which would otherwise refuse the bitmap this DC
      // already holds.
      if (bitmap == surface_)
        return bitmap_handle_;
      // Stock bitmaps are exempt, so several DCs may hold the same one at once.
      if (bitmap->selected_count() > 0 && !bitmap->stock())
        return nullptr;
      previous = bitmap_handle_;
      if (surface_)
        surface_->RemoveSelection();
      surface_ = std::move(bitmap);
      bitmap_handle_ = handle;
      break;
    }
    case GdiKind::kBrush:
      previous = brush_handle_;
      if (brush_)
        brush_->RemoveSelection();
      brush_ = std::static_pointer_cast<Brush>(object);
      brush_handle_ = handle;
      break;
    case GdiKind::kPen:
      previous = pen_handle_;
      if (pen_)
        pen_->RemoveSelection();
      pen_ = std::static_pointer_cast<Pen>(object);
      pen_handle_ = handle;
      break;
    case GdiKind::kFont:
      previous = font_handle_;
      if (font_)
        font_->RemoveSelection();
      font_ = std::static_pointer_cast<Font>(object);
      font_handle_ = handle;
      break;
    default:
      return nullptr;
  }
  // Reached only after a slot was changed, so the count added here is matched by one removal, in a
  // later Select or in the destructor.
  object->AddSelection();
  return previous;
}

HGDIOBJ DeviceContext::Current(GdiKind kind) const {
  switch (kind) {
    case GdiKind::kBitmap:
      return bitmap_handle_;
    case GdiKind::kBrush:
      return brush_handle_;
    case GdiKind::kPen:
      return pen_handle_;
    case GdiKind::kFont:
      return font_handle_;
    default:
      return nullptr;
  }
}

}  // namespace gdi
}  // namespace platform
