// The pixels of a layered window, in memory its backend lends: a display's
// backend presents straight from them, so a frame is copied once, from the
// caller's bitmap into the surface, and not again into a picture of the
// backend's own. Without a display the surface is a plain buffer.
//
// The window code writes the pixels under GdiLock() and UserLock() both,
// and reads them under either; a backend reads them under GdiLock(). A
// backend whose display reads the pixels after the call that asked it to
// returns (shared memory) makes the writer wait in AwaitReaders().

#ifndef PLATFORM_BACKEND_LAYERED_SURFACE_H_
#define PLATFORM_BACKEND_LAYERED_SURFACE_H_

#include <stddef.h>
#include <stdint.h>

#include <memory>

#include "platform/types.h"

namespace platform {
namespace backend {

class PLATFORM_EXPORT_FOR_TESTING LayeredSurface {
 public:
  virtual ~LayeredSurface() = default;
  LayeredSurface(const LayeredSurface&) = delete;
  LayeredSurface& operator=(const LayeredSurface&) = delete;

  int width() const { return width_; }
  int height() const { return height_; }
  // Premultiplied 0xAARRGGBB, top row first, rows of width() words; what
  // a new surface holds is undefined until it is written.
  uint32_t* pixels() { return pixels_; }
  const uint32_t* pixels() const { return pixels_; }
  const uint32_t* Row(int y) const {
    return pixels_ + static_cast<size_t>(y) * static_cast<size_t>(width_);
  }
  // The backend that lent the surface, as it tells its own apart; null for
  // a plain buffer.
  const void* lender() const { return lender_; }

  // Returns once nothing the backend asked the display to read from the
  // pixels is still to be read: call before writing them.
  virtual void AwaitReaders() {}

 protected:
  LayeredSurface(const void* lender, uint32_t* pixels, int width, int height)
      : lender_(lender), pixels_(pixels), width_(width), height_(height) {}

 private:
  const void* const lender_;
  uint32_t* const pixels_;
  const int width_;
  const int height_;
};

// A surface in the process's own memory, which no display reads.
PLATFORM_EXPORT_FOR_TESTING std::shared_ptr<LayeredSurface>
NewPlainLayeredSurface(int width, int height);

}  // namespace backend
}  // namespace platform

#endif  // PLATFORM_BACKEND_LAYERED_SURFACE_H_
