// The pixels of shown windows as a person sees them: a top-level window
// with its children painted over it, clipped to their shapes. The headless
// screen composes every window this way; a display backend composes one
// top-level window at a time to present it.

#ifndef PLATFORM_USER_WINDOW_IMAGE_H_
#define PLATFORM_USER_WINDOW_IMAGE_H_

#include <stdint.h>

#include <functional>
#include <memory>
#include <vector>

#include "platform/types.h"

namespace platform {
namespace backend {
class LayeredSurface;
}  // namespace backend
namespace gdi {
class Region;
}  // namespace gdi
}  // namespace platform

namespace platform {
namespace user {

// Paints the visible top-level windows |tops_bottom_first| (with their
// children) over |pixels|, premultiplied 0xAARRGGBB words of the screen
// rectangle |area|: normal windows opaque, layered ones with their alpha.
// Takes GdiLock() and UserLock(); call it under neither.
void ComposeWindows(const std::vector<HWND>& tops_bottom_first,
                    const RECT& area,
                    uint32_t* pixels);

// What presenting a top-level window needs to know of it.
struct WindowImage {
  int width = 0;
  int height = 0;
  bool layered = false;                // WS_EX_LAYERED: the alpha matters.
  std::shared_ptr<gdi::Region> shape;  // SetWindowRgn; null: none.
};

// |top|'s size, layering and shape; false when it is gone.
bool DescribeWindowImage(HWND top, WindowImage* image);

// Composes the part |area| (window coordinates) of |top| as if it were
// shown, whether it is or not (a layered window gets its pixels before it
// is shown), into the picture of the whole window at |pixels|: |stride|
// words from one row to the next, |width| x |height| words in all, the
// area clipped to them and to the window. Premultiplied, 0 where nothing
// shows; what lies outside the area is left as it is. |zeroed|: the
// picture holds 0 everywhere (a new one), so what nothing covers is not
// written again. False when |top| is gone. Takes GdiLock() and UserLock();
// call it under neither.
PLATFORM_EXPORT_FOR_TESTING bool ComposeWindowImage(HWND top,
                                                    const RECT& area,
                                                    uint32_t* pixels,
                                                    size_t stride,
                                                    int width,
                                                    int height,
                                                    bool zeroed);

// Calls |present| with the layered surface of |top| when the window's
// picture is that surface's pixels as they lie (a layered window as large
// as its surface, at full constant opacity, with no shape and no child
// shown), under the lock the surface's writers take: the backend presents
// from it without composing. False, and |present| is not called,
// otherwise. Takes GdiLock() and UserLock(); call it under neither.
bool PresentLayeredSurface(
    HWND top,
    const std::function<void(backend::LayeredSurface& surface)>& present);

}  // namespace user
}  // namespace platform

#endif  // PLATFORM_USER_WINDOW_IMAGE_H_
