/*
 * Backs a canvas with a DIB section that GDI can draw into as well. The bitmap is made first, its
 * memory becomes the device of the base canvas, and a memory DC then holds it until destruction.
 * Because two drawers share the pixels, the canvas is flushed before GDI reads or writes them, and
 * GDI is flushed before code touches them directly.
 */
#include "ui_framework/core/drawing/dib_canvas.h"

namespace velk_ui {

HBITMAP CreateDib32(int width, int height, void** pixels) {
  BITMAPINFO info = {};
  info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  info.bmiHeader.biWidth = width;
  // A negative height makes the rows run top-down, so row 0 comes first in memory.
  info.bmiHeader.biHeight = -height;
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  HDC dc = CreateCompatibleDC(nullptr);
  HBITMAP dib = CreateDIBSection(dc, &info, DIB_RGB_COLORS, pixels, nullptr, 0);
  if (dc)
    DeleteDC(dc);
  return dib;
}

// static
DIBCanvas::Made DIBCanvas::Make(int width, int height) {
  Made made = {nullptr, nullptr, width, height};
  if (width >= 0 && height >= 0)
    made.dib = CreateDib32(width, height, &made.pixels);
  return made;
}

DIBCanvas::DIBCanvas(int width, int height) : DIBCanvas(Make(width, height)) {}

// The base class is built before any member, so the bitmap has to exist already; the public
// constructor passes it in through Made. Without a bitmap the base gets an empty device.
DIBCanvas::DIBCanvas(const Made& made)
    : Canvas([&made] {
        Bitmap device;
        if (made.dib && made.pixels) {
          device.InstallPixels(made.width, made.height, made.width * 4,
                               made.pixels);
        }
        return device;
      }()),
      dib_(made.dib) {
  if (dib_) {
    dc_ = CreateCompatibleDC(nullptr);
    default_bitmap_ = SelectObject(dc_, dib_);
  }
  Clear(0);
}

DIBCanvas::~DIBCanvas() {
  Flush();
  if (dc_) {
    // GDI does not delete a bitmap that is still selected into a DC, so the DC's first bitmap goes
    // back in before both are deleted.
    SelectObject(dc_, default_bitmap_);
    DeleteDC(dc_);
  }
  if (dib_)
    DeleteObject(dib_);
}

void DIBCanvas::BlitTo(HDC target) {
  if (!dib_)
    return;
  Flush();
  BitBlt(target, 0, 0, width(), height(), dc_, 0, 0, SRCCOPY);
}

void DIBCanvas::DrawHBitmap(HBITMAP bitmap) {
  BITMAP info = {};
  if (!dib_ || GetObjectW(bitmap, sizeof(info), &info) <= 0)
    return;
  int width = info.bmWidth;
  int height = info.bmHeight < 0 ? -info.bmHeight : info.bmHeight;
  Flush();
  HDC target = dc_;
  HDC source = CreateCompatibleDC(nullptr);
  HGDIOBJ old_source = SelectObject(source, bitmap);
  if (info.bmBitsPixel == 32) {
    // AC_SRC_ALPHA expects source colours already multiplied by their alpha.
    BLENDFUNCTION blend = {AC_SRC_OVER, 0, 255, AC_SRC_ALPHA};
    AlphaBlend(target, 0, 0, width, height, source, 0, 0, width, height, blend);
  } else {
    BitBlt(target, 0, 0, width, height, source, 0, 0, SRCCOPY);
    // A picture without alpha covers what it is copied over.
    GdiFlush();
    const Bitmap& pixels = device();
    for (int y = 0; y < height && y < pixels.height(); ++y) {
      for (int x = 0; x < width && x < pixels.width(); ++x)
        pixels.At(x, y) |= 0xFF000000u;
    }
  }
  SelectObject(source, old_source);
  DeleteDC(source);
  GdiFlush();
  MarkDirty();
}

}  // namespace velk_ui
