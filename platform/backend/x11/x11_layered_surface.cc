#include <sys/ipc.h>
#include <sys/shm.h>

#include <utility>

// Its X11 headers after the layer's.
#include "platform/backend/x11/x11_layered_surface.h"

namespace platform {
namespace backend {

X11LayeredSurface::X11LayeredSurface(std::shared_ptr<Link> link,
                                     XImage* image,
                                     std::unique_ptr<XShmSegmentInfo> shm)
    : LayeredSurface(link.get(),
                     reinterpret_cast<uint32_t*>(image->data),
                     image->width,
                     image->height),
      link_(std::move(link)),
      image_(image),
      shm_(std::move(shm)) {}

X11LayeredSurface::~X11LayeredSurface() {
  if (shm_) {
    {
      // The server drops its side when it gets to the request; a put still
      // queued before it reads the server's own mapping.
      std::lock_guard<std::mutex> hold(link_->mutex);
      if (link_->display) {
        XShmDetach(link_->display, shm_.get());
        XFlush(link_->display);
      }
    }
    shmdt(shm_->shmaddr);
    image_->data = nullptr;
  }
  XDestroyImage(image_);
}

void X11LayeredSurface::AwaitReaders() {
  if (!shm_)
    return;
  std::lock_guard<std::mutex> hold(link_->mutex);
  Display* display = link_->display;
  if (!display)
    return;
  XLockDisplay(display);
  const bool read = LastKnownRequestProcessed(display) >= put_request_.load();
  XUnlockDisplay(display);
  if (!read)
    XSync(display, False);
}

}  // namespace backend
}  // namespace platform
