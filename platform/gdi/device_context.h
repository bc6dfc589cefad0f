// A device context: the bitmap it draws into (the one selected into a
// memory DC, a window's or the desktop's surface otherwise), the objects
// selected into it, and its drawing state. Logical coordinates become
// device ones as x - window origin + viewport origin.

#ifndef PLATFORM_GDI_DEVICE_CONTEXT_H_
#define PLATFORM_GDI_DEVICE_CONTEXT_H_

#include <memory>

#include "platform/gdi/bitmap.h"
#include "platform/gdi/gdi_object.h"
#include "platform/gdi/path.h"

namespace platform {
namespace gdi {

class Font;

class DeviceContext : public Object {
 public:
  enum class Kind { kMemory, kWindow, kDesktop };
  enum class PathState { kNone, kOpen, kClosed };

  DeviceContext(Kind kind, HWND hwnd, std::shared_ptr<Bitmap> surface);
  ~DeviceContext() override;

  Kind kind() const { return kind_; }
  HWND hwnd() const { return hwnd_; }
  // What drawing writes into.
  const std::shared_ptr<Bitmap>& surface() const { return surface_; }

  // Selects an object of its kind; returns the previous one's handle (null
  // when the object cannot be selected).
  HGDIOBJ Select(HGDIOBJ handle, const std::shared_ptr<GdiObject>& object);
  HGDIOBJ Current(GdiKind kind) const;
  const std::shared_ptr<Brush>& brush() const { return brush_; }
  const std::shared_ptr<Pen>& pen() const { return pen_; }
  const std::shared_ptr<Font>& font() const { return font_; }

  POINT ToDevice(int x, int y) const {
    return POINT{x - window_org_.x + viewport_org_.x,
                 y - window_org_.y + viewport_org_.y};
  }
  RECT ToDevice(const RECT& r) const {
    POINT a = ToDevice(r.left, r.top), b = ToDevice(r.right, r.bottom);
    return RECT{a.x, a.y, b.x, b.y};
  }

  POINT viewport_org_ = {0, 0};
  POINT window_org_ = {0, 0};
  POINT position_ = {0, 0};  // logical, for MoveToEx/LineTo
  COLORREF text_color_ = RGB(0, 0, 0);
  COLORREF bk_color_ = RGB(255, 255, 255);
  int bk_mode_ = OPAQUE;
  int poly_fill_mode_ = ALTERNATE;
  int stretch_mode_ = BLACKONWHITE;
  PathState path_state_ = PathState::kNone;
  Path path_;

 private:
  const Kind kind_;
  const HWND hwnd_;
  std::shared_ptr<Bitmap> surface_;
  HGDIOBJ bitmap_handle_ = nullptr;
  HGDIOBJ brush_handle_ = nullptr;
  HGDIOBJ pen_handle_ = nullptr;
  HGDIOBJ font_handle_ = nullptr;
  std::shared_ptr<Brush> brush_;
  std::shared_ptr<Pen> pen_;
  std::shared_ptr<Font> font_;
};

}  // namespace gdi
}  // namespace platform

#endif  // PLATFORM_GDI_DEVICE_CONTEXT_H_
