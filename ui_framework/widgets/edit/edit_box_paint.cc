// How the edit box paints: its state picture on the canvas, the placeholder
// and its own caret, then the text services' GDI drawing laid over them.
// The services draw into a private DIB pre-filled with what the canvas holds
// under the box, every alpha byte 0xFF; GDI clears the alpha byte of every
// pixel it writes, so afterwards an alpha of 0xFF means untouched (made
// transparent) and anything else was drawn (made opaque). That keeps text of
// any colour, white included, visible on layered windows, where the canvas's
// alpha is what the screen shows; and the smoothed edges of the glyphs blend
// with the background they are shown over, not with a fill of their own.

#include <string.h>

#include "ui_framework/core/drawing/bitmap.h"
#include "ui_framework/core/drawing/canvas.h"
#include "ui_framework/core/drawing/dib_canvas.h"
#include "ui_framework/core/drawing/text_drawing.h"
#include "ui_framework/core/windows/window_container.h"
#include "ui_framework/widgets/drawing/picture_drawing.h"
#include "ui_framework/widgets/edit/edit_box.h"

namespace velk_ui {

namespace {

// A rendering in progress: the memory DC with the DIB selected, and a view
// over its pixels. Freed (and the DC's bitmap restored) on destruction.
class TextRendering {
 public:
  TextRendering(Canvas* canvas, const RECT& rect, int width, int height) {
    // Not compatible with the window's DC: releasing a window's DC shows the
    // whole window on the display again, on every paint of every box.
    dc_ = CreateCompatibleDC(nullptr);
    void* pixels = nullptr;
    dib_ = CreateDib32(width, height, &pixels);
    if (!dc_ || !dib_ || !pixels)
      return;
    view_.InstallPixels(width, height, width * 4, pixels);
    CopyBackground(canvas);
    old_bitmap_ = SelectObject(dc_, dib_);
    SetViewportOrgEx(dc_, -rect.left, -rect.top, nullptr);
  }

  ~TextRendering() {
    if (old_bitmap_)
      SelectObject(dc_, old_bitmap_);
    view_.Reset();
    if (dib_)
      DeleteObject(dib_);
    if (dc_)
      DeleteDC(dc_);
  }

  TextRendering(const TextRendering&) = delete;
  TextRendering& operator=(const TextRendering&) = delete;

  bool ready() const { return !view_.empty(); }

  // The canvas's pixels under the box, opaque; white where the box reaches
  // past the device.
  void CopyBackground(Canvas* canvas) {
    canvas->Flush();
    double dx = 0, dy = 0;
    canvas->GetTranslation(&dx, &dy);
    const Bitmap& device = canvas->device();
    const int left = static_cast<int>(dx);
    const int top = static_cast<int>(dy);
    for (int y = 0; y < view_.height(); ++y) {
      uint32_t* row = view_.Row(y);
      const int device_y = top + y;
      if (device_y < 0 || device_y >= device.height()) {
        memset(row, 0xFF, static_cast<size_t>(view_.width()) * 4);
        continue;
      }
      const uint32_t* under = device.Row(device_y);
      for (int x = 0; x < view_.width(); ++x) {
        const int device_x = left + x;
        row[x] = device_x >= 0 && device_x < device.width()
                     ? under[device_x] | 0xFF000000
                     : 0xFFFFFFFF;
      }
    }
  }
  HDC dc() const { return dc_; }

  // The alpha recovery, then the DIB over the canvas at the box's origin.
  void Finish(Canvas* canvas) {
    SetViewportOrgEx(dc_, 0, 0, nullptr);
    GdiFlush();
    for (int y = 0; y < view_.height(); ++y) {
      uint32_t* row = view_.Row(y);
      for (int x = 0; x < view_.width(); ++x) {
        if ((row[x] >> 24) == 0xFF)
          row[x] = 0;
        else
          row[x] |= 0xFF000000;
      }
    }
    canvas->DrawBitmap(view_, 0, 0);
  }

 private:
  HDC dc_ = nullptr;
  HBITMAP dib_ = nullptr;
  HGDIOBJ old_bitmap_ = nullptr;
  Bitmap view_;
};

}  // namespace

void EditBox::Paint(Canvas* canvas) {
  if (!Hwnd())
    return;
  const int state = !IsEnabled(false) ? 3 : focused_ ? 2 : hover_ ? 1 : 0;
  const Bitmap* picture = GetStateImage(state);
  if (!picture)
    picture = frame_picture();
  if (picture) {
    // Without "FrameSep" the picture's middle pixel stretches.
    if (const RECT* center = frame_center())
      canvas->DrawBitmapNine(*picture, *center, GetLocalRect());
    else
      DrawCentreStretched(canvas, picture, GetLocalRect());
  }
  RenderToCanvas(canvas);
}

void EditBox::RenderToCanvas(Canvas* canvas) {
  const RECT rect = GetTextClientRect();
  // The services draw inside the box: a picture of the box's size, not the
  // window's, is copied, drawn into and laid over the canvas.
  const int width = rect.right - rect.left;
  const int height = rect.bottom - rect.top;
  if (!Window() || width <= 0 || height <= 0)
    return;
  TextRendering rendering(canvas, rect, width, height);
  if (!rendering.ready())
    return;
  if (services_) {
    services_->TxDraw(DVASPECT_CONTENT, 0, nullptr, nullptr, rendering.dc(),
                      nullptr, &rect, nullptr, nullptr, nullptr, 0,
                      TXTVIEW_ACTIVE);
  }
  if (!focused_) {
    if (!placeholder_.empty() && GetText().empty()) {
      const RECT insets = GetInsets();
      const RECT area = {insets.left, insets.top, GetWidth() - insets.right,
                         GetHeight() - insets.bottom};
      const UINT flags = multi_line_ ? DT_NOPREFIX : DT_NOPREFIX | DT_VCENTER;
      DrawTextEx(area, placeholder_, std::wstring(), canvas, flags,
                 kPlaceholderColor, nullptr, 12, 0);
    }
  } else if (!read_only_ && caret_shown_) {
    // The layer draws no system caret, so the box draws one on every
    // window.
    canvas->FillRect(caret_rect_, 0xFF000000 | (text_color() & 0xFFFFFF));
  }
  rendering.Finish(canvas);
}

}  // namespace velk_ui
