/*
 * Keeps one lazily made bitmap per window handle in a process-wide map, with the desktop under the
 * null key. Each lookup measures the window or screen afresh and replaces a bitmap of another
 * size. GdiLock() guards the map and is taken before UserLock().
 */
#include "platform/gdi/window_surfaces.h"

#include <map>

#include "platform/gdi/gdi_object.h"
#include "platform/sysinfo.h"
#include "platform/user/user_internal.h"

namespace platform {
namespace gdi {

namespace {

std::map<HWND, std::shared_ptr<Bitmap>>& Surfaces() {
  // Never destroyed: windows may be painted while the process exits.
  static auto* surfaces = new std::map<HWND, std::shared_ptr<Bitmap>>();
  return *surfaces;
}

}  // namespace

std::shared_ptr<Bitmap> SurfaceForWindow(HWND hwnd) {
  int width, height;
  if (!hwnd) {
    width = GetSystemMetrics(SM_CXSCREEN);
    height = GetSystemMetrics(SM_CYSCREEN);
  } else {
    std::shared_ptr<user::Window> window = user::LookupWindow(hwnd);
    if (!window)
      return nullptr;
    std::lock_guard<std::recursive_mutex> hold(user::UserLock());
    width = window->cx;
    height = window->cy;
  }
  // A window of no size still gets a DC; it draws into one pixel.
  width = width > 0 ? width : 1;
  height = height > 0 ? height : 1;
  // A first lookup inserts a null entry, so a new window and a resized one (100x50 to 100x60) both
  // reach Create.
  std::shared_ptr<Bitmap>& surface = Surfaces()[hwnd];
  if (!surface || surface->width() != width || surface->height() != height)
    surface = Bitmap::Create(width, height, 32, true, false);
  return surface;
}

bool SurfaceShown(HWND hwnd) {
  std::shared_ptr<user::Window> window = user::LookupWindow(hwnd);
  if (!window)
    return false;
  std::lock_guard<std::recursive_mutex> hold(user::UserLock());
  // A child window passes whatever its style; a top-level layered one passes only until it has a
  // layered_surface.
  return window->parent || !(window->exstyle & WS_EX_LAYERED) ||
         !window->layered_surface;
}

void ForgetWindowSurface(HWND hwnd) {
  // Null is the desktop's key, and its surface stays.
  if (!hwnd)
    return;
  std::lock_guard<std::mutex> hold(GdiLock());
  Surfaces().erase(hwnd);
}

}  // namespace gdi
}  // namespace platform
