// The headless backend's controls (platform/headless.h): monitors, the
// composed screen, a person's input, the clock.

#include <algorithm>
#include <vector>

#include "platform/backend/headless/headless_window_backend.h"
#include "platform/gdi/gdi_object.h"
#include "platform/gdi/region.h"
#include "platform/gdi/window_surfaces.h"
#include "platform/headless.h"
#include "platform/kernel/futex.h"
#include "platform/user/input_routing.h"
#include "platform/user/window_geometry.h"
#include "platform/user/window_tree.h"

namespace platform {
namespace user {

namespace {

using Hold = std::lock_guard<std::recursive_mutex>;

backend::HeadlessWindowBackend* Headless() {
  return dynamic_cast<backend::HeadlessWindowBackend*>(
      &backend::CurrentWindowBackend());
}

// A window as the screen shows it.
struct Layer {
  RECT rect = {};
  RECT clip = {};  // Screen area the window may cover.
  std::shared_ptr<gdi::Region> shape;
  std::shared_ptr<const std::vector<uint32_t>> layered;
  int layered_width = 0;
  int layered_height = 0;
  bool layered_window = false;
  BYTE alpha = 255;
  std::shared_ptr<gdi::Bitmap> surface;
};

// Under GdiLock(): the window and its shown children, bottom to top.
void CollectLayers(HWND hwnd, const RECT& clip, std::vector<Layer>* layers) {
  std::shared_ptr<Window> window = LookupWindow(hwnd);
  if (!window)
    return;
  Layer layer;
  std::vector<HWND> children;
  RECT client_clip;
  {
    Hold hold(UserLock());
    if (!(window->style & WS_VISIBLE))
      return;
    layer.rect = ScreenRectOf(*window);
    IntersectRect(&layer.clip, &layer.rect, &clip);
    layer.shape = window->shape;
    layer.layered_window = !window->parent && (window->exstyle & WS_EX_LAYERED);
    if (layer.layered_window) {
      layer.layered = window->layered_pixels;
      layer.layered_width = window->layered_width;
      layer.layered_height = window->layered_height;
      layer.alpha = window->layered_alpha;
    }
    children = window->children;
    POINT origin = ClientOriginOf(*window);
    RECT client = {origin.x, origin.y,
                   origin.x + window->client.right - window->client.left,
                   origin.y + window->client.bottom - window->client.top};
    IntersectRect(&client_clip, &client, &layer.clip);
  }
  bool empty_layered;
  {
    Hold hold(UserLock());
    empty_layered = layer.layered_window && !window->layered_pixels &&
                    !window->layered_attributes;
  }
  if (!layer.layered)
    layer.surface = gdi::SurfaceForWindow(hwnd);
  // A layered window shows nothing until it is given its content.
  if (!empty_layered)
    layers->push_back(layer);
  for (auto it = children.rbegin(); it != children.rend(); ++it)
    CollectLayers(*it, client_clip, layers);
}

uint32_t Over(uint32_t dst, uint32_t src, BYTE alpha) {
  // src is premultiplied; scale it by the constant alpha first.
  uint32_t sa = ((src >> 24) * alpha + 127) / 255;
  uint32_t out = 0;
  for (int shift = 0; shift < 24; shift += 8) {
    uint32_t s = (((src >> shift) & 0xFF) * alpha + 127) / 255;
    uint32_t d = (dst >> shift) & 0xFF;
    uint32_t c = s + (d * (255 - sa) + 127) / 255;
    out |= std::min<uint32_t>(c, 255) << shift;
  }
  return out;
}

}  // namespace

bool ComposeScreen(const RECT& area, DWORD* pixels) {
  LONG width = area.right - area.left, height = area.bottom - area.top;
  if (width <= 0 || height <= 0 || !pixels)
    return false;
  std::vector<uint32_t> screen(static_cast<size_t>(width) * height,
                               PLATFORM_HEADLESS_DESKTOP_COLOR);
  std::lock_guard<std::mutex> gdi_hold(gdi::GdiLock());
  std::vector<HWND> tops;
  {
    Hold hold(UserLock());
    tops = TopLevelWindows();
  }
  std::vector<Layer> layers;
  RECT everything = {-100000, -100000, 100000, 100000};
  for (auto it = tops.rbegin(); it != tops.rend(); ++it) {
    std::shared_ptr<Window> w = LookupWindow(*it);
    bool shown;
    {
      Hold hold(UserLock());
      shown = w && IsShown(*w);
    }
    if (shown)
      CollectLayers(*it, everything, &layers);
  }
  for (const Layer& layer : layers) {
    RECT part;
    if (!IntersectRect(&part, &layer.clip, &area))
      continue;
    for (LONG y = part.top; y < part.bottom; ++y) {
      for (LONG x = part.left; x < part.right; ++x) {
        int wx = x - layer.rect.left, wy = y - layer.rect.top;
        if (layer.shape && !layer.shape->Contains(wx, wy))
          continue;
        uint32_t& dst =
            screen[static_cast<size_t>(y - area.top) * width + (x - area.left)];
        if (layer.layered) {
          if (wx >= layer.layered_width || wy >= layer.layered_height)
            continue;
          uint32_t src =
              (*layer.layered)[static_cast<size_t>(wy) * layer.layered_width +
                               wx];
          dst = Over(dst, src, layer.alpha);
          continue;
        }
        if (!layer.surface || wx >= layer.surface->width() ||
            wy >= layer.surface->height())
          continue;
        // What GDI drew is opaque on the screen (GDI leaves alpha 0).
        uint32_t src =
            reinterpret_cast<const uint32_t*>(layer.surface->Row(wy))[wx] |
            0xFF000000u;
        dst = layer.layered_window ? Over(dst, src, layer.alpha) : src;
      }
    }
  }
  for (size_t i = 0; i < screen.size(); ++i)
    pixels[i] = screen[i] & 0x00FFFFFFu;
  return true;
}

}  // namespace user
}  // namespace platform

using platform::user::Headless;

extern "C" {

BOOL PlatformHeadlessSetMonitors(const RECT* monitors,
                                 const RECT* work_areas,
                                 int count) {
  platform::backend::HeadlessWindowBackend* headless = Headless();
  if (!headless || count < 0 || (count && !monitors))
    return FALSE;
  std::vector<platform::backend::MonitorDescription> list;
  for (int i = 0; i < count; ++i) {
    platform::backend::MonitorDescription m;
    m.monitor = monitors[i];
    m.work = work_areas ? work_areas[i] : monitors[i];
    list.push_back(m);
  }
  headless->SetMonitors(list);
  // Top-level windows hear of the new display.
  std::vector<HWND> tops;
  {
    std::lock_guard<std::recursive_mutex> hold(platform::user::UserLock());
    tops = platform::user::TopLevelWindows();
  }
  int width = GetSystemMetrics(SM_CXSCREEN);
  int height = GetSystemMetrics(SM_CYSCREEN);
  for (HWND top : tops) {
    if (platform::user::LookupWindow(top))
      SendMessageW(
          top, WM_DISPLAYCHANGE, 32,
          MAKELPARAM(static_cast<WORD>(width), static_cast<WORD>(height)));
  }
  return TRUE;
}

BOOL PlatformHeadlessReadScreen(const RECT* rect, DWORD* pixels) {
  if (!Headless() || !rect)
    return FALSE;
  return platform::user::ComposeScreen(*rect, pixels) ? TRUE : FALSE;
}

BOOL PlatformHeadlessMouseMove(int x, int y) {
  return Headless() && platform::user::RouteMouseMove(x, y);
}

BOOL PlatformHeadlessMouseButton(int vk, BOOL down) {
  return Headless() && platform::user::RouteMouseButton(vk, down != FALSE);
}

BOOL PlatformHeadlessMouseWheel(int delta, BOOL horizontal) {
  return Headless() &&
         platform::user::RouteMouseWheel(delta, horizontal != FALSE);
}

BOOL PlatformHeadlessClick(int x, int y, int vk) {
  return PlatformHeadlessMouseMove(x, y) &&
         PlatformHeadlessMouseButton(vk, TRUE) &&
         PlatformHeadlessMouseButton(vk, FALSE);
}

BOOL PlatformHeadlessKey(UINT vk, BOOL down) {
  return Headless() && platform::user::RouteKey(vk, down != FALSE);
}

BOOL PlatformHeadlessType(LPCWSTR text) {
  return Headless() && text && platform::user::TypeText(text);
}

BOOL PlatformHeadlessSetKeyboard(const char* layout) {
  return Headless() && layout && platform::user::SetKeyboardLayout(layout);
}

void PlatformAdvanceClock(DWORD milliseconds) {
  platform::kernel::AdvanceClockForTesting(static_cast<int64_t>(milliseconds) *
                                           1000000);
}

}  // extern "C"
