// The off-screen canvas of a window: its pixels live in a top-down 32-bit
// DIB section, so GDI and the canvas draw into the same memory and the
// result is copied to a window device context without conversion. A canvas
// never changes size; an owner whose window changes size makes a new one.

#ifndef UI_FRAMEWORK_CORE_DRAWING_DIB_CANVAS_H_
#define UI_FRAMEWORK_CORE_DRAWING_DIB_CANVAS_H_

#include "platform/gdi.h"
#include "ui_framework/core/drawing/canvas.h"

namespace velk_ui {

// A top-down 32-bit DIB section of |width| x |height| (null on failure);
// |pixels| receives its memory.
HBITMAP CreateDib32(int width, int height, void** pixels);

class DIBCanvas : public Canvas {
 public:
  // Erased to transparent. A size the DIB cannot be made for gives a
  // canvas that draws nothing.
  DIBCanvas(int width, int height);
  ~DIBCanvas() override;

  HBITMAP dib() const { return dib_; }
  // A memory DC holding the DIB for the canvas's lifetime (a bitmap is in
  // one DC at a time): GDI draws into the canvas through it, and it is the
  // source the canvas is copied from. Null when the DIB is.
  HDC dc() const { return dc_; }
  int width() const { return device().width(); }
  int height() const { return device().height(); }

  // The whole canvas to (0, 0) of |target|.
  void BlitTo(HDC target);
  // A GDI bitmap at (0, 0): 32-bit ones composed by their alpha, others
  // copied opaque.
  void DrawHBitmap(HBITMAP bitmap);

 private:
  struct Made {
    HBITMAP dib;
    void* pixels;
    int width;
    int height;
  };
  static Made Make(int width, int height);
  explicit DIBCanvas(const Made& made);

  HBITMAP dib_;
  HDC dc_ = nullptr;
  HGDIOBJ default_bitmap_ = nullptr;
};

}  // namespace velk_ui

#endif  // UI_FRAMEWORK_CORE_DRAWING_DIB_CANVAS_H_
