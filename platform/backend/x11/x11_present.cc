// The X11 backend's presentation: window pictures put to the server
// (through shared memory when it can), the pointer's cursor, the windows'
// icons and the notification icons.

#include <string.h>

#include <algorithm>

#include "platform/backend/x11/net_wm_icon.h"
#include "platform/gdi/region.h"
#include "platform/input.h"
#include "platform/user/window_geometry.h"
#include "platform/window_manager.h"

// Last: it brings X11's headers.
#include "platform/backend/x11/x11_backend_state.h"

namespace platform {
namespace backend {

namespace {

// Gives the theme name of a cursor and, through font_shape, a glyph of the core cursor font for
// when the theme lacks that name. Ids without a case, 0 included, give the arrow.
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
    // The core cursor font has no crossed circle, so the fallback glyph differs from the theme
    // name.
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

// Works on a copy of the window's record, with present_mutex held throughout and mutex taken at
// the end to store the result. The order is present_mutex, then mutex; a caller that already holds
// either would deadlock.
void X11WindowBackend::State::Present(HWND hwnd, const RECT* damage) {
  std::lock_guard<std::mutex> present_hold(present_mutex);
  Shown shown;
  if (!Find(hwnd, &shown) || !shown.mapped)
    return;
  // Without a compositor a layered window's alpha cannot blend: it covers
  // the pixels it does not leave fully transparent.
  pictures->Present(hwnd, shown.id, damage, !compositing, &shown.shaped);
  // The window may have been removed while it was drawn, so it is looked up again before the
  // shaped flag, which the call above may have changed in the copy, goes back into its record.
  std::lock_guard<std::mutex> hold(mutex);
  auto it = windows.find(hwnd);
  if (it != windows.end())
    it->second.shaped = shown.shaped;
}

std::shared_ptr<LayeredSurface> X11WindowBackend::LendLayeredSurface(
    int width,
    int height) {
  // The same mutex as in Present, so no surface is lent in the middle of a put.
  std::lock_guard<std::mutex> present_hold(state_->present_mutex);
  return state_->pictures->Lend(width, height);
}

bool X11WindowBackend::Lent(const LayeredSurface& surface) const {
  return state_->pictures->Lent(surface);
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
  // A null cursor is not looked up by name: its shape is whatever the map holds for 0, else 0
  // (None), with which a window shows its parent's cursor.
  if (!shape && cursor) {
    unsigned int font_shape = XC_left_ptr;
    // The id is the handle's distance from 0x30000: handle 0x37F01 gives 0x7F01, which is 32513
    // and selects "xterm". A lower handle passes 0 and gets the arrow.
    const char* name =
        CursorName(id >= 0x30000 ? id - 0x30000 : 0, &font_shape);
    shape = XcursorLibraryLoadCursor(s.display, name);
    if (!shape)
      shape = XCreateFontCursor(s.display, font_shape);
    std::lock_guard<std::mutex> hold(s.mutex);
    s.cursors[id] = shape;
  }
  // The ids are copied under mutex so that the XDefineCursor calls below run without it.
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
    // Pictures that yield no items remove the property, so the window does not keep its previous
    // icon.
    XDeleteProperty(s.display, shown.id, s.A("_NET_WM_ICON"));
  } else {
    // For format 32 Xlib reads an array of long, even where long has 64 bits, hence the vector's
    // type; the count is in items, not bytes.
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
