// The X11 backend's presentation: window pictures put to the server
// (through shared memory when it can), the pointer's cursor, the windows'
// icons and the notification icons.

#include <string.h>

#include <algorithm>

#include "platform/backend/x11/net_wm_icon.h"
#include "platform/gdi/region.h"
#include "platform/input.h"
#include "platform/user/window_geometry.h"
#include "platform/user/window_image.h"
#include "platform/window_manager.h"

// Last: it brings X11's headers.
#include "platform/backend/x11/x11_backend_state.h"

namespace platform {
namespace backend {

namespace {

const char* CursorName(uintptr_t id, unsigned int* font_shape) {
  switch (id) {
    case 32513:
      *font_shape = XC_xterm;
      return "xterm";
    case 32514:
      *font_shape = XC_watch;
      return "watch";
    case 32515:
      *font_shape = XC_crosshair;
      return "crosshair";
    case 32516:
      *font_shape = XC_center_ptr;
      return "center_ptr";
    case 32640:
    case 32646:
      *font_shape = XC_fleur;
      return "fleur";
    case 32642:
      *font_shape = XC_bottom_right_corner;
      return "bottom_right_corner";
    case 32643:
      *font_shape = XC_bottom_left_corner;
      return "bottom_left_corner";
    case 32644:
      *font_shape = XC_sb_h_double_arrow;
      return "sb_h_double_arrow";
    case 32645:
      *font_shape = XC_sb_v_double_arrow;
      return "sb_v_double_arrow";
    case 32648:
      *font_shape = XC_X_cursor;
      return "crossed_circle";
    case 32649:
      *font_shape = XC_hand2;
      return "hand2";
    case 32650:
      *font_shape = XC_watch;
      return "left_ptr_watch";
    case 32651:
      *font_shape = XC_question_arrow;
      return "question_arrow";
  }
  *font_shape = XC_left_ptr;
  return "left_ptr";
}

}  // namespace

void X11WindowBackend::State::PutPixels(::Window id,
                                        const user::WindowImage& image) {
  const unsigned w = static_cast<unsigned>(image.width);
  const unsigned h = static_cast<unsigned>(image.height);
  if (EnsureShm(image.width, image.height)) {
    for (int y = 0; y < image.height; ++y) {
      memcpy(
          shm_image->data + static_cast<size_t>(y) * shm_image->bytes_per_line,
          image.pixels.data() + static_cast<size_t>(y) * image.width,
          static_cast<size_t>(image.width) * 4);
    }
    XShmPutImage(display, id, gc, shm_image, 0, 0, 0, 0, w, h, False);
    // The segment is written again by the next frame: the server must have
    // read this one first.
    XSync(display, False);
    return;
  }
  XImage* put = XCreateImage(
      display, visual, static_cast<unsigned>(depth), ZPixmap, 0,
      reinterpret_cast<char*>(const_cast<uint32_t*>(image.pixels.data())), w, h,
      32, image.width * 4);
  if (!put)
    return;
  put->byte_order = LSBFirst;  // The words as they lie in memory here.
  XPutImage(display, id, gc, put, 0, 0, 0, 0, w, h);
  put->data = nullptr;  // Not Xlib's to free.
  XDestroyImage(put);
  XFlush(display);
}

void X11WindowBackend::State::Present(HWND hwnd) {
  std::lock_guard<std::mutex> present_hold(present_mutex);
  Shown shown;
  if (!Find(hwnd, &shown) || !shown.mapped)
    return;
  user::WindowImage& image = frame;
  if (!user::ComposeWindowImage(hwnd, &image) || image.pixels.empty())
    return;
  // Without a compositor a layered window's alpha cannot blend: it covers
  // the pixels it does not leave fully transparent.
  bool alpha_shape = image.layered && !compositing;
  if (has_shape && (image.shape || alpha_shape)) {
    std::vector<XRectangle> rects;
    auto add = [&rects](int x, int y, int w, int h) {
      XRectangle r;
      r.x = static_cast<short>(x);
      r.y = static_cast<short>(y);
      r.width = static_cast<unsigned short>(w);
      r.height = static_cast<unsigned short>(h);
      rects.push_back(r);
    };
    if (!alpha_shape) {
      for (const RECT& r : image.shape->Rects())
        add(r.left, r.top, r.right - r.left, r.bottom - r.top);
    } else {
      for (int y = 0; y < image.height; ++y) {
        const uint32_t* row =
            image.pixels.data() + static_cast<size_t>(y) * image.width;
        int x = 0;
        while (x < image.width) {
          while (x < image.width && !(row[x] >> 24))
            ++x;
          int start = x;
          while (x < image.width && (row[x] >> 24))
            ++x;
          if (x > start)
            add(start, y, x - start, 1);
        }
      }
    }
    std::vector<XRectangle>& last = shapes[shown.id];
    bool same =
        shown.shaped && last.size() == rects.size() &&
        (rects.empty() || memcmp(last.data(), rects.data(),
                                 rects.size() * sizeof(XRectangle)) == 0);
    if (!same) {
      XShapeCombineRectangles(display, shown.id, ShapeBounding, 0, 0,
                              rects.data(), static_cast<int>(rects.size()),
                              ShapeSet, Unsorted);
      last.swap(rects);
    }
    shown.shaped = true;
  } else if (has_shape && shown.shaped) {
    XShapeCombineMask(display, shown.id, ShapeBounding, 0, 0, 0, ShapeSet);
    shapes.erase(shown.id);
    shown.shaped = false;
  }
  {
    std::lock_guard<std::mutex> hold(mutex);
    auto it = windows.find(hwnd);
    if (it != windows.end())
      it->second.shaped = shown.shaped;
  }
  PutPixels(shown.id, image);
}

void X11WindowBackend::CursorChanged(HCURSOR cursor) {
  State& s = *state_;
  uintptr_t id = reinterpret_cast<uintptr_t>(cursor);
  Cursor shape = 0;
  {
    std::lock_guard<std::mutex> hold(s.mutex);
    auto it = s.cursors.find(id);
    if (it != s.cursors.end())
      shape = it->second;
  }
  if (!shape && cursor) {
    unsigned int font_shape = XC_left_ptr;
    const char* name =
        CursorName(id >= 0x30000 ? id - 0x30000 : 0, &font_shape);
    shape = XcursorLibraryLoadCursor(s.display, name);
    if (!shape)
      shape = XCreateFontCursor(s.display, font_shape);
    std::lock_guard<std::mutex> hold(s.mutex);
    s.cursors[id] = shape;
  }
  std::vector<::Window> ids;
  {
    std::lock_guard<std::mutex> hold(s.mutex);
    s.cursor = shape;
    for (const auto& entry : s.windows)
      ids.push_back(entry.second.id);
  }
  for (::Window w : ids)
    XDefineCursor(s.display, w, shape);
  XFlush(s.display);
}

void X11WindowBackend::WindowIconChanged(
    HWND hwnd,
    const std::vector<IconPicture>& pictures) {
  State& s = *state_;
  State::Shown shown;
  if (!s.Find(hwnd, &shown))
    return;
  std::vector<long> items = NetWmIconItems(pictures);
  if (items.empty()) {
    XDeleteProperty(s.display, shown.id, s.A("_NET_WM_ICON"));
  } else {
    XChangeProperty(s.display, shown.id, s.A("_NET_WM_ICON"), XA_CARDINAL, 32,
                    PropModeReplace,
                    reinterpret_cast<const unsigned char*>(items.data()),
                    static_cast<int>(items.size()));
  }
  XFlush(s.display);
}

bool X11WindowBackend::TrayIconAdded(
    uintptr_t id,
    const IconPicture& icon,
    const std::wstring& tip,
    std::function<void(UINT message)> on_mouse) {
  return state_->tray->Add(id, icon, tip, std::move(on_mouse));
}

void X11WindowBackend::TrayIconChanged(uintptr_t id,
                                       const IconPicture& icon,
                                       const std::wstring& tip) {
  state_->tray->Change(id, icon, tip);
}

void X11WindowBackend::TrayIconRemoved(uintptr_t id) {
  state_->tray->Remove(id);
}

}  // namespace backend
}  // namespace platform
