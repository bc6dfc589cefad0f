// A 32-bit bitmap of premultiplied 0xAARRGGBB pixels, the picture type of
// the framework. Copies share their pixels (as do subsets), so a picture
// held by the skin's cache can be handed around cheaply; Copy() makes a
// bitmap of its own. Pixels are either owned (Allocate) or installed over
// memory that belongs to someone else, such as a DIB section.

#ifndef UI_FRAMEWORK_CORE_DRAWING_BITMAP_H_
#define UI_FRAMEWORK_CORE_DRAWING_BITMAP_H_

#include <stdint.h>

#include <memory>

#include "platform/gdi.h"

typedef struct _cairo_surface cairo_surface_t;

namespace velk_ui {

class Bitmap {
 public:
  Bitmap();
  Bitmap(const Bitmap& other);
  Bitmap& operator=(const Bitmap& other);
  ~Bitmap();

  // Owned pixels, erased to transparent. False (and empty) for a negative
  // size or when the memory cannot be had.
  bool Allocate(int width, int height);
  // Pixels that stay the caller's; |row_bytes| is a multiple of 4.
  void InstallPixels(int width, int height, int row_bytes, void* pixels);
  void Reset();

  // The part |rect| (clipped to the bitmap) sharing these pixels; false
  // when nothing is left.
  bool ExtractSubset(Bitmap* out, const RECT& rect) const;
  // A packed copy with pixels of its own.
  Bitmap Copy() const;
  // A copy of a 32-bit DIB section's pixels (or of any GDI bitmap, drawn
  // opaque); empty when |bitmap| is not a bitmap.
  static Bitmap FromHBitmap(HBITMAP bitmap);
  // Takes |bitmap| over: a top-down 32-bit DIB section's pixels are used
  // where they are, and the section is deleted with the last bitmap that
  // shares them; any other bitmap is copied (FromHBitmap) and deleted.
  static Bitmap AdoptHBitmap(HBITMAP bitmap);

  bool empty() const { return !pixels_ || width_ <= 0 || height_ <= 0; }
  int width() const { return width_; }
  int height() const { return height_; }
  int row_bytes() const { return row_bytes_; }
  uint32_t* pixels() const { return reinterpret_cast<uint32_t*>(pixels_); }
  uint32_t* Row(int y) const {
    return reinterpret_cast<uint32_t*>(pixels_ + y * row_bytes_);
  }
  uint32_t& At(int x, int y) const { return Row(y)[x]; }
  // Every pixel becomes |color| (premultiplied).
  void Erase(uint32_t color);

  // A Cairo image surface over these pixels (a new reference the caller
  // destroys); null for an empty bitmap.
  cairo_surface_t* CreateSurface() const;

 private:
  std::shared_ptr<uint8_t> storage_;
  uint8_t* pixels_ = nullptr;
  int width_ = 0;
  int height_ = 0;
  int row_bytes_ = 0;
};

}  // namespace velk_ui

#endif  // UI_FRAMEWORK_CORE_DRAWING_BITMAP_H_
