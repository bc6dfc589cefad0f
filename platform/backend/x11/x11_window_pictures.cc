#include <stdlib.h>
#include <string.h>
#include <sys/ipc.h>
#include <sys/shm.h>

#include <algorithm>

#include "platform/gdi/region.h"
#include "platform/user/window_image.h"
#include "platform/window_manager.h"

// Its X11 headers after the layer's.
#include "platform/backend/x11/x11_window_pictures.h"

namespace platform {
namespace backend {

struct X11WindowPictures::Picture {
  // The window's size as last presented.
  int width = 0;
  int height = 0;
  // The last present put the window's own surface; |image| is null.
  bool lent = false;
  XImage* image = nullptr;
  // shmaddr null: the image lies in the process's memory alone.
  XShmSegmentInfo shm = {};
  // The last request that reads the shared image.
  unsigned long put_request = 0;
  // The bounding shape as last given, and (for a shape from the alpha) its
  // runs row by row.
  std::vector<XRectangle> shape;
  std::vector<std::vector<XRectangle>> runs;
};

namespace {

// Rows composed at a time where their alpha is read again after (about half
// a megabyte of a full-HD picture).
constexpr LONG kBandRows = 64;

XRectangle Rectangle(int x, int y, int w, int h) {
  XRectangle r;
  r.x = static_cast<short>(x);
  r.y = static_cast<short>(y);
  r.width = static_cast<unsigned short>(w);
  r.height = static_cast<unsigned short>(h);
  return r;
}

bool SameRectangles(const std::vector<XRectangle>& a,
                    const std::vector<XRectangle>& b) {
  return a.size() == b.size() &&
         (a.empty() ||
          memcmp(a.data(), b.data(), a.size() * sizeof(XRectangle)) == 0);
}

uint32_t* Pixels(XImage* image) {
  return reinterpret_cast<uint32_t*>(image->data);
}

size_t Stride(XImage* image) {
  return static_cast<size_t>(image->bytes_per_line) / 4;
}

// Whether the alpha of the |count| pixels at |p| is 0 for all of them
// (|covered| false) or for none (|covered| true). Without an early exit,
// so that the loops are vectorized: a row that keeps its runs is read once,
// quickly.
bool AlphaAll(const uint32_t* p, int count, bool covered) {
  if (covered) {
    // alpha - 1 wraps to all ones where the alpha is 0.
    uint32_t bare = 0;
    for (int i = 0; i < count; ++i)
      bare |= (p[i] >> 24) - 1u;
    return !(bare >> 31);
  }
  uint32_t any = 0;
  for (int i = 0; i < count; ++i)
    any |= p[i];
  return !(any >> 24);
}

// Whether the columns [left, right) of |row| still give the alpha runs
// |runs| (the other columns did not change since): most frames change
// colours, not what is transparent, and finding runs pixel by pixel cost
// more than composing the row.
bool KeepsRuns(const uint32_t* row,
               int left,
               int right,
               const std::vector<XRectangle>& runs) {
  int x = left;
  for (const XRectangle& run : runs) {
    if (run.x >= right)
      break;
    const int start = std::max<int>(run.x, left);
    const int end = std::min<int>(run.x + run.width, right);
    if (end <= start)
      continue;
    if (!AlphaAll(row + x, start - x, false) ||
        !AlphaAll(row + start, end - start, true))
      return false;
    x = end;
  }
  return AlphaAll(row + x, right - x, false);
}

}  // namespace

X11WindowPictures::X11WindowPictures(const Connection& connection,
                                     const std::atomic<int>* errors)
    : connection_(connection),
      errors_(errors),
      link_(std::make_shared<X11LayeredSurface::Link>()) {
  link_->display = connection.display;
}

X11WindowPictures::~X11WindowPictures() {
  for (auto& entry : pictures_)
    Drop(entry.second.get());
  std::lock_guard<std::mutex> hold(link_->mutex);
  link_->display = nullptr;
}

std::shared_ptr<LayeredSurface> X11WindowPictures::Lend(int width, int height) {
  if (width <= 0 || height <= 0)
    return NewPlainLayeredSurface(width, height);
  auto shm = std::make_unique<XShmSegmentInfo>();
  XImage* image = NewImage(width, height, shm.get());
  if (!image)
    return NewPlainLayeredSurface(width, height);
  if (!shm->shmaddr)
    shm.reset();
  return std::make_shared<X11LayeredSurface>(link_, image, std::move(shm));
}

bool X11WindowPictures::Lent(const LayeredSurface& surface) const {
  if (surface.lender() == link_.get())
    return true;
  return !surface.lender() && (surface.width() <= 0 || surface.height() <= 0);
}

XImage* X11WindowPictures::NewSharedImage(int width,
                                          int height,
                                          XShmSegmentInfo* shm) {
  Display* display = connection_.display;
  *shm = {};
  XImage* image = XShmCreateImage(
      display, connection_.visual, static_cast<unsigned>(connection_.depth),
      ZPixmap, nullptr, shm, static_cast<unsigned>(width),
      static_cast<unsigned>(height));
  if (!image)
    return nullptr;
  shm->shmid =
      shmget(IPC_PRIVATE, static_cast<size_t>(image->bytes_per_line) * height,
             IPC_CREAT | 0600);
  if (shm->shmid < 0) {
    XDestroyImage(image);
    return nullptr;
  }
  shm->shmaddr = image->data =
      static_cast<char*>(shmat(shm->shmid, nullptr, 0));
  shm->readOnly = False;
  int errors = errors_->load();
  bool attached =
      shm->shmaddr != reinterpret_cast<char*>(-1) && XShmAttach(display, shm);
  XSync(display, False);
  // Gone once both sides let go of it.
  shmctl(shm->shmid, IPC_RMID, nullptr);
  if (!attached || errors_->load() != errors) {
    // The server cannot reach our memory (another host or namespace).
    if (shm->shmaddr != reinterpret_cast<char*>(-1))
      shmdt(shm->shmaddr);
    image->data = nullptr;
    XDestroyImage(image);
    *shm = {};
    return nullptr;
  }
  return image;
}

XImage* X11WindowPictures::NewImage(int width,
                                    int height,
                                    XShmSegmentInfo* shm) {
  *shm = {};
  if (connection_.shared_memory) {
    XImage* image = NewSharedImage(width, height, shm);
    // Rows as wide as the picture: lent surfaces are written as such.
    if (image && image->bytes_per_line == width * 4)
      return image;
    if (image) {
      XShmDetach(connection_.display, shm);
      XSync(connection_.display, False);
      shmdt(shm->shmaddr);
      image->data = nullptr;
      XDestroyImage(image);
      *shm = {};
    }
    connection_.shared_memory = false;
  }
  // Freed by XDestroyImage with the image.
  char* data = static_cast<char*>(
      calloc(static_cast<size_t>(width) * height, sizeof(uint32_t)));
  XImage* image =
      data ? XCreateImage(connection_.display, connection_.visual,
                          static_cast<unsigned>(connection_.depth), ZPixmap, 0,
                          data, static_cast<unsigned>(width),
                          static_cast<unsigned>(height), 32, width * 4)
           : nullptr;
  if (!image) {
    free(data);
    return nullptr;
  }
  image->byte_order = LSBFirst;  // The words as they lie here.
  return image;
}

X11WindowPictures::Picture* X11WindowPictures::PictureOf(::Window id,
                                                         int width,
                                                         int height,
                                                         bool lent,
                                                         bool* fresh) {
  std::unique_ptr<Picture>& picture = pictures_[id];
  if (picture && picture->width == width && picture->height == height &&
      picture->lent == lent) {
    *fresh = false;
    return picture.get();
  }
  // The shape stays as the server holds it; the runs, while the size does.
  std::vector<XRectangle> shape;
  std::vector<std::vector<XRectangle>> runs;
  if (picture) {
    shape.swap(picture->shape);
    if (picture->width == width && picture->height == height)
      runs.swap(picture->runs);
    Drop(picture.get());
  }
  picture = std::make_unique<Picture>();
  picture->width = width;
  picture->height = height;
  picture->lent = lent;
  picture->shape.swap(shape);
  picture->runs.swap(runs);
  *fresh = true;
  if (!lent) {
    picture->image = NewImage(width, height, &picture->shm);
    if (!picture->image) {
      pictures_.erase(id);
      return nullptr;
    }
  }
  return picture.get();
}

void X11WindowPictures::Drop(Picture* picture) {
  if (!picture->image)
    return;
  if (picture->shm.shmaddr) {
    XShmDetach(connection_.display, &picture->shm);
    XSync(connection_.display, False);
    shmdt(picture->shm.shmaddr);
    picture->image->data = nullptr;
  }
  XDestroyImage(picture->image);
  picture->image = nullptr;
}

void X11WindowPictures::Forget(::Window id) {
  auto it = pictures_.find(id);
  if (it == pictures_.end())
    return;
  Drop(it->second.get());
  pictures_.erase(it);
}

void X11WindowPictures::Present(HWND hwnd,
                                ::Window id,
                                const RECT* damage,
                                bool alpha_shape,
                                bool* shaped) {
  user::WindowImage window;
  if (!user::DescribeWindowImage(hwnd, &window) || window.width <= 0 ||
      window.height <= 0)
    return;
  bool lent = false;
  if (window.layered) {
    user::PresentLayeredSurface(hwnd, [&](LayeredSurface& surface) {
      if (surface.lender() != link_.get())
        return;
      lent = true;
      PresentLent(id, static_cast<X11LayeredSurface*>(&surface), damage,
                  alpha_shape, shaped);
    });
  }
  if (!lent)
    PresentComposed(hwnd, id, window, damage, alpha_shape, shaped);
}

void X11WindowPictures::PresentLent(::Window id,
                                    X11LayeredSurface* surface,
                                    const RECT* damage,
                                    bool alpha_shape,
                                    bool* shaped) {
  const int width = surface->width(), height = surface->height();
  bool fresh = false;
  Picture* picture = PictureOf(id, width, height, true, &fresh);
  RECT whole = {0, 0, width, height};
  RECT part = whole;
  if (damage && !fresh && !IntersectRect(&part, damage, &whole))
    return;
  if (connection_.has_shape && alpha_shape) {
    const bool all_columns =
        picture->runs.size() != static_cast<size_t>(height);
    bool runs_changed = !*shaped || all_columns;
    picture->runs.resize(height);
    if (UpdateRuns(picture, surface->pixels(), static_cast<size_t>(width),
                   all_columns ? RECT{0, part.top, width, part.bottom} : part))
      runs_changed = true;
    ShapeToAlpha(id, picture, runs_changed, shaped);
  } else if (connection_.has_shape && *shaped) {
    Unshape(id, picture, shaped);
  }
  surface->set_put_request(Put(id, surface->image(), surface->shared(), part));
}

void X11WindowPictures::PresentComposed(HWND hwnd,
                                        ::Window id,
                                        const user::WindowImage& window,
                                        const RECT* damage,
                                        bool alpha_shape,
                                        bool* shaped) {
  bool fresh = false;
  Picture* picture = PictureOf(id, window.width, window.height, false, &fresh);
  if (!picture)
    return;
  RECT whole = {0, 0, window.width, window.height};
  RECT part = whole;
  if (damage && !fresh && !IntersectRect(&part, damage, &whole))
    return;
  if (picture->shm.shmaddr) {
    // The server may still be reading the last put.
    Display* display = connection_.display;
    XLockDisplay(display);
    bool read = LastKnownRequestProcessed(display) >= picture->put_request;
    XUnlockDisplay(display);
    if (!read)
      XSync(display, False);
  }
  uint32_t* pixels = Pixels(picture->image);
  const size_t stride = Stride(picture->image);
  const bool alpha_rows =
      connection_.has_shape && alpha_shape && window.layered;
  bool runs_changed = false;
  // Where the runs were not kept, every column is read.
  bool all_columns = false;
  if (alpha_rows) {
    all_columns = picture->runs.size() != static_cast<size_t>(window.height);
    runs_changed = !*shaped || all_columns;
    picture->runs.resize(window.height);
  }
  // Band by band where the runs are checked: the rows just composed are
  // still in the cache when they are read again.
  const LONG band = alpha_rows ? kBandRows : part.bottom - part.top;
  for (LONG top = part.top; top < part.bottom; top += band) {
    const RECT rows = {part.left, top, part.right,
                       std::min(top + band, part.bottom)};
    if (!user::ComposeWindowImage(hwnd, rows, pixels, stride, window.width,
                                  window.height, fresh))
      return;
    if (alpha_rows &&
        UpdateRuns(
            picture, pixels, stride,
            all_columns ? RECT{0, rows.top, window.width, rows.bottom} : rows))
      runs_changed = true;
  }
  if (alpha_rows) {
    ShapeToAlpha(id, picture, runs_changed, shaped);
  } else if (connection_.has_shape && window.shape) {
    ShapeToRegion(id, picture, window.shape->Rects(), shaped);
  } else if (connection_.has_shape && *shaped) {
    Unshape(id, picture, shaped);
  }
  picture->put_request =
      Put(id, picture->image, picture->shm.shmaddr != nullptr, part);
}

bool X11WindowPictures::UpdateRuns(Picture* picture,
                                   const uint32_t* pixels,
                                   size_t stride,
                                   const RECT& changed_part) {
  const int width = picture->width;
  const int top = changed_part.top, bottom = changed_part.bottom;
  bool changed = false;
  std::vector<XRectangle> runs;
  for (int y = top; y < bottom; ++y) {
    const uint32_t* row = pixels + static_cast<size_t>(y) * stride;
    if (KeepsRuns(row, changed_part.left, changed_part.right, picture->runs[y]))
      continue;
    runs.clear();
    int x = 0;
    while (x < width) {
      while (x < width && !(row[x] >> 24))
        ++x;
      int start = x;
      while (x < width && (row[x] >> 24))
        ++x;
      if (x > start)
        runs.push_back(Rectangle(start, y, x - start, 1));
    }
    if (!SameRectangles(runs, picture->runs[y])) {
      picture->runs[y].swap(runs);
      changed = true;
    }
  }
  return changed;
}

void X11WindowPictures::ShapeToAlpha(::Window id,
                                     Picture* picture,
                                     bool changed,
                                     bool* shaped) {
  if (!changed)
    return;
  std::vector<XRectangle> shape;
  for (const std::vector<XRectangle>& row : picture->runs)
    shape.insert(shape.end(), row.begin(), row.end());
  // A window whose runs came out the same keeps its shape as the server
  // holds it: setting it again makes the server clip the window anew.
  if (*shaped && SameRectangles(shape, picture->shape))
    return;
  XShapeCombineRectangles(connection_.display, id, ShapeBounding, 0, 0,
                          shape.data(), static_cast<int>(shape.size()),
                          ShapeSet, YXBanded);
  picture->shape.swap(shape);
  *shaped = true;
}

void X11WindowPictures::ShapeToRegion(::Window id,
                                      Picture* picture,
                                      const std::vector<RECT>& rects,
                                      bool* shaped) {
  std::vector<XRectangle> shape;
  for (const RECT& r : rects)
    shape.push_back(
        Rectangle(r.left, r.top, r.right - r.left, r.bottom - r.top));
  picture->runs.clear();
  if (*shaped && SameRectangles(shape, picture->shape))
    return;
  XShapeCombineRectangles(connection_.display, id, ShapeBounding, 0, 0,
                          shape.data(), static_cast<int>(shape.size()),
                          ShapeSet, Unsorted);
  picture->shape.swap(shape);
  *shaped = true;
}

void X11WindowPictures::Unshape(::Window id, Picture* picture, bool* shaped) {
  XShapeCombineMask(connection_.display, id, ShapeBounding, 0, 0, 0, ShapeSet);
  picture->shape.clear();
  picture->runs.clear();
  *shaped = false;
}

unsigned long X11WindowPictures::Put(::Window id,
                                     XImage* image,
                                     bool shared,
                                     const RECT& part) {
  Display* display = connection_.display;
  const int x = part.left, y = part.top;
  const unsigned w = static_cast<unsigned>(part.right - part.left);
  const unsigned h = static_cast<unsigned>(part.bottom - part.top);
  unsigned long request = 0;
  if (shared) {
    XLockDisplay(display);
    XShmPutImage(display, id, connection_.gc, image, x, y, x, y, w, h, True);
    // No other thread's request comes between while the display is held.
    request = NextRequest(display) - 1;
    XUnlockDisplay(display);
  } else {
    XPutImage(display, id, connection_.gc, image, x, y, x, y, w, h);
  }
  XFlush(display);
  return request;
}

}  // namespace backend
}  // namespace platform
