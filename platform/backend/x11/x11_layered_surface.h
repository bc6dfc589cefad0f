// A layered window's pixels in an image the X11 backend puts on the window
// as they lie: in memory shared with the server where it can reach it,
// else in the process's own (sent in the request). The server reads shared
// pixels after the put returns; the put's request is recorded, and a
// writer waits until the server has handled it.
//
// The surfaces of one backend share its Link. The backend closes the link
// before it closes the display; a surface that outlives it only lets go of
// its memory (the server let go of its side with the connection).
//
// X11's headers are included; only this folder's sources include this one.

#ifndef PLATFORM_BACKEND_X11_X11_LAYERED_SURFACE_H_
#define PLATFORM_BACKEND_X11_X11_LAYERED_SURFACE_H_

#include <atomic>
#include <memory>
#include <mutex>

#include "platform/backend/layered_surface.h"

// X11's headers last.
#include "platform/backend/x11/x11_library.h"

namespace platform {
namespace backend {

class X11LayeredSurface final : public LayeredSurface {
 public:
  struct Link {
    std::mutex mutex;
    Display* display = nullptr;  // Null once closed.
  };

  // Takes |image|, whose rows are exactly as wide as it is, and |shm| (the
  // segment XShmCreateImage was given; null when the image is not shared).
  X11LayeredSurface(std::shared_ptr<Link> link,
                    XImage* image,
                    std::unique_ptr<XShmSegmentInfo> shm);
  ~X11LayeredSurface() override;

  void AwaitReaders() override;

  XImage* image() const { return image_; }
  bool shared() const { return shm_ != nullptr; }
  // |request| is the last one that reads the shared pixels.
  void set_put_request(unsigned long request) { put_request_.store(request); }

 private:
  const std::shared_ptr<Link> link_;
  XImage* const image_;
  const std::unique_ptr<XShmSegmentInfo> shm_;
  std::atomic<unsigned long> put_request_{0};
};

}  // namespace backend
}  // namespace platform

#endif  // PLATFORM_BACKEND_X11_X11_LAYERED_SURFACE_H_
