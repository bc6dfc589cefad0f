// The drawing surface of the framework: Cairo over a Bitmap's pixels, with
// the operations the controls draw with (state, translation, clips, fills,
// pictures scaled and as nine-grids). Coordinates are in pixels; colours
// are 0xAARRGGBB, not premultiplied; pictures are premultiplied bitmaps.

#ifndef UI_FRAMEWORK_CORE_DRAWING_CANVAS_H_
#define UI_FRAMEWORK_CORE_DRAWING_CANVAS_H_

#include <stdint.h>

#include <vector>

#include "platform/gdi.h"
#include "ui_framework/core/drawing/bitmap.h"

typedef struct _cairo cairo_t;
typedef struct _cairo_region cairo_region_t;

namespace velk_ui {

class Canvas {
 public:
  enum ClipOp { kIntersect, kDifference };

  // Draws into |device|'s pixels, which must outlive the canvas. An empty
  // device gives a canvas that draws nothing.
  explicit Canvas(const Bitmap& device);
  virtual ~Canvas();

  Canvas(const Canvas&) = delete;
  Canvas& operator=(const Canvas&) = delete;

  const Bitmap& device() const { return device_; }
  // The Cairo context, for drawing the operations below do not cover.
  cairo_t* cairo() const { return cairo_; }

  // Saves the translation and clip; answers the depth before the save.
  int Save();
  void Restore();
  int save_count() const { return save_count_; }

  void Translate(double dx, double dy);
  // The translation from the canvas's coordinates to the device's.
  void GetTranslation(double* dx, double* dy) const;

  // Narrows the clip; answers whether anything is left.
  bool ClipRect(const RECT& rect, ClipOp op = kIntersect);
  // Narrows the clip to a region (canvas coordinates).
  bool ClipRegion(const cairo_region_t* region);
  // The clip's bounds in the canvas's coordinates; false when empty.
  bool GetClipBounds(RECT* bounds) const;
  // True when nothing of |rect| can be drawn.
  bool QuickReject(const RECT& rect) const;

  // The clip is replaced by |color| (premultiplied on the way).
  void Clear(uint32_t color);
  void FillRect(const RECT& rect, uint32_t color);
  // |color| over everything inside the clip.
  void DrawColor(uint32_t color);
  // A straight line |width| pixels wide between pixel centres.
  void DrawLine(int x0,
                int y0,
                int x1,
                int y1,
                uint32_t color,
                double width = 1);
  // A filled polygon (non-zero winding), anti-aliased edges.
  void FillPolygon(const POINT* points, int count, uint32_t color);
  // The picture at (x, y) at its size, at |alpha| opacity.
  void DrawBitmap(const Bitmap& bitmap,
                  double x,
                  double y,
                  uint8_t alpha = 255);
  // The part |source| (the whole picture when null) stretched over |dest|,
  // filtered.
  void DrawBitmapRect(const Bitmap& bitmap,
                      const RECT* source,
                      const RECT& dest,
                      uint8_t alpha = 255);
  // The picture as a nine-grid: |center| (picture coordinates) stretches,
  // the corners keep their size and the edges stretch along one axis. When
  // |dest| is smaller than the corners, they shrink in proportion and the
  // centre disappears. Cells are stretched without filtering, as skins
  // expect of their frames, and drawn straight into the device's pixels
  // where the translation and clip are whole pixels (so frames stay cheap
  // to paint).
  void DrawBitmapNine(const Bitmap& bitmap,
                      const RECT& center,
                      const RECT& dest,
                      uint8_t alpha = 255);

  // Before GDI reads or writes the device's pixels, and after it wrote.
  void Flush();
  void MarkDirty();

  // The clip as rectangles of the device's pixels, and the translation to
  // them, when both are whole pixels (so a loop may draw straight into the
  // device); false when only Cairo can draw it.
  bool DeviceClip(std::vector<RECT>* rects, POINT* offset) const;

  // Off: everything goes through Cairo (tests compare the two).
  static void SetDirectDrawingForTesting(bool direct);

 private:
  static bool direct_drawing_;

  Bitmap device_;
  cairo_surface_t* surface_ = nullptr;
  cairo_t* cairo_ = nullptr;
  int save_count_ = 1;
};

}  // namespace velk_ui

#endif  // UI_FRAMEWORK_CORE_DRAWING_CANVAS_H_
