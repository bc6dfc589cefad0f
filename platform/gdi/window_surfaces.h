// The 32-bit surfaces GetDC draws into: one per window, of the window's size
// (remade, cleared, when the size changed), and the desktop's, of the
// screen's size. What presents windows reads them from here.

#ifndef PLATFORM_GDI_WINDOW_SURFACES_H_
#define PLATFORM_GDI_WINDOW_SURFACES_H_

#include <memory>

#include "platform/gdi/bitmap.h"

namespace platform {
namespace gdi {

// The window's surface (hwnd NULL: the desktop's); null for a window that
// does not exist. Called under GdiLock().
std::shared_ptr<Bitmap> SurfaceForWindow(HWND hwnd);
// Whether what is drawn into |hwnd|'s surface shows on the screen: not for
// a top-level layered window given its picture by UpdateLayeredWindow.
// Takes UserLock().
bool SurfaceShown(HWND hwnd);
// Drops a destroyed window's surface (takes GdiLock(); never call it under
// UserLock()).
void ForgetWindowSurface(HWND hwnd);

}  // namespace gdi
}  // namespace platform

#endif  // PLATFORM_GDI_WINDOW_SURFACES_H_
