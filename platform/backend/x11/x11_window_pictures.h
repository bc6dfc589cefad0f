// The pictures of a display's top-level windows. Each shown window keeps
// the picture last put on it, in a shared-memory image where the server
// offers one (else in an image of the process's own, sent in the request),
// so that a present composes and sends only the part that changed, and
// nothing is allocated frame after frame. Without a compositor a layered
// window is shaped to the pixels it does not leave fully transparent; the
// shape's runs are kept row by row, so that a change recomputes only its
// own rows and the server is told only when the shape differs.
//
// A shared image is written again only once the server has read it: the
// put asks for a completion event, whose arrival (read by the backend's
// event thread) tells Xlib the request was handled; if the next present
// comes before that, it waits for the server with one round trip.
//
// A layered window's pixels are kept in a surface lent from here (an
// X11LayeredSurface). Where the window's picture is those pixels as they
// lie, they are put from the surface itself, and the window keeps no
// picture of its own: a full frame is not copied once more.
//
// Not thread-safe, but for Lent(): the backend calls it under its present
// lock. X11's headers are included; only this folder's sources include
// this one.

#ifndef PLATFORM_BACKEND_X11_X11_WINDOW_PICTURES_H_
#define PLATFORM_BACKEND_X11_X11_WINDOW_PICTURES_H_

#include <atomic>
#include <memory>
#include <unordered_map>
#include <vector>

#include "platform/backend/layered_surface.h"
#include "platform/types.h"

// X11's headers last.
#include "platform/backend/x11/x11_layered_surface.h"
#include "platform/backend/x11/x11_library.h"

namespace platform {
namespace user {
struct WindowImage;
}  // namespace user

namespace backend {

class X11WindowPictures {
 public:
  struct Connection {
    Display* display = nullptr;
    Visual* visual = nullptr;
    int depth = 0;
    GC gc = nullptr;
    bool has_shape = false;
    // Pixels may travel through shared memory (the server is local and
    // reads our words as they lie).
    bool shared_memory = false;
  };

  // |errors|: counts the connection's protocol errors (an attach the
  // server refuses shows there).
  X11WindowPictures(const Connection& connection,
                    const std::atomic<int>* errors);
  ~X11WindowPictures();
  X11WindowPictures(const X11WindowPictures&) = delete;
  X11WindowPictures& operator=(const X11WindowPictures&) = delete;

  // Composes the part |damage| (window coordinates; null: all of it) of the
  // top-level |hwnd| into the picture of its X window |id| and puts that
  // part on it. |alpha_shape|: shape a layered window to its pixels (no
  // compositor blends it). |shaped| says whether the window has a bounding
  // shape, and is updated.
  void Present(HWND hwnd,
               ::Window id,
               const RECT* damage,
               bool alpha_shape,
               bool* shaped);
  // Lets the picture of the destroyed window |id| go.
  void Forget(::Window id);
  // A layered window's surface of |width| x |height| pixels, put from as
  // it lies; a plain one for an empty size.
  std::shared_ptr<LayeredSurface> Lend(int width, int height);
  // Whether |surface| is one Lend() would give (any thread).
  bool Lent(const LayeredSurface& surface) const;
  // Whether pixels travel through shared memory (false once the server
  // refused an attach).
  bool shared_memory() const { return connection_.shared_memory; }

 private:
  struct Picture;

  // |id|'s picture of |width| x |height| pixels, with an image of its own
  // unless it is |lent| (put from the window's surface). Made anew
  // (|*fresh|) when it had none of that size and kind; null when no image
  // can be made.
  Picture* PictureOf(::Window id,
                     int width,
                     int height,
                     bool lent,
                     bool* fresh);
  // Composes the part of |hwnd| that |damage| names into its own picture.
  void PresentComposed(HWND hwnd,
                       ::Window id,
                       const user::WindowImage& window,
                       const RECT* damage,
                       bool alpha_shape,
                       bool* shaped);
  // Puts the part |damage| names of the window's own |surface|.
  void PresentLent(::Window id,
                   X11LayeredSurface* surface,
                   const RECT* damage,
                   bool alpha_shape,
                   bool* shaped);
  // A new image, in shared memory (|*shm| filled) when the server can
  // reach it, else in the process's memory; null when none can be made.
  XImage* NewImage(int width, int height, XShmSegmentInfo* shm);
  // A new image in shared memory, or null when the server cannot reach it.
  XImage* NewSharedImage(int width, int height, XShmSegmentInfo* shm);
  void Drop(Picture* picture);
  // Updates the runs of the rows of |changed_part| of |pixels| (|stride|
  // words a row; the other columns did not change); whether any changed.
  bool UpdateRuns(Picture* picture,
                  const uint32_t* pixels,
                  size_t stride,
                  const RECT& changed_part);
  // Gives the window the shape of its runs when they |changed|.
  void ShapeToAlpha(::Window id, Picture* picture, bool changed, bool* shaped);
  void ShapeToRegion(::Window id,
                     Picture* picture,
                     const std::vector<RECT>& rects,
                     bool* shaped);
  void Unshape(::Window id, Picture* picture, bool* shaped);
  // Puts |part| of |image| on |id|; the put's request when |shared|.
  unsigned long Put(::Window id, XImage* image, bool shared, const RECT& part);

  Connection connection_;
  const std::atomic<int>* errors_;
  // What the surfaces lent from here share; closed before the display.
  const std::shared_ptr<X11LayeredSurface::Link> link_;
  std::unordered_map<::Window, std::unique_ptr<Picture>> pictures_;
};

}  // namespace backend
}  // namespace platform

#endif  // PLATFORM_BACKEND_X11_X11_WINDOW_PICTURES_H_
